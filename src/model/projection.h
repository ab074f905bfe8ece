#pragma once
// Spherical Lambert conformal conic projection, earth radius 6370 km.

namespace vz {

// The projection of one grid. The constants that depend only on the origin
// and the true latitudes are worked out once, on construction; each point then
// costs one power and three trigonometric functions. The float operations are
// those of lcpgeo, in the same order, so positions agree with it bit for bit.
class LambertConformal {
 public:
  // phic, xlonc: latitude and longitude of the origin; truelat1, truelat2: the
  // true latitudes; all degrees, as lcpgeo takes them.
  LambertConformal(float phic, float xlonc, float truelat1, float truelat2);

  // Geographic (ylat, xlon, degrees) to plane (xloc, yloc, km).
  void to_plane(float xlon, float ylat, float& xloc, float& yloc) const;

 private:
  float phic_;   // origin latitude, degrees; its sign picks the hemisphere
  float xlonc_;  // origin longitude, degrees
  float pole_;   // latitude of the pole the cone opens towards, degrees
  float n_;      // cone constant (lcpgeo's own rule, not cone_factor's)
  float k_;      // sin(psi) * R / n, km
  float tpsi_;   // tan(psi / 2), psi the colatitude of the first true latitude
  float y0_;     // plane y of the origin, km
};

// Geographic (ylat, xlon, degrees) to plane (xloc, yloc, km), the constants
// worked out for the one point.
void lcpgeo(float phic, float xlonc, float truelat1, float truelat2, float& xloc,
            float& yloc, float xlon, float ylat);

// Cone factor of the grid set-up (its own rule, distinct from lcpgeo's constant).
float cone_factor(float tlat1, float tlat2);

}  // namespace vz
