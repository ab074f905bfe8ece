#pragma once
// Transverse Mercator on an ellipsoid (Krüger's series to sixth order in the
// third flattening, good to a few nanometres within a UTM zone), and UTM on
// WGS-84 built on it. Everything is computed in double: the results are
// metres of a grid origin given in metres, and float would lose a metre at
// UTM northings.

namespace vz {

// Plane position and meridian convergence of one point.
struct PlanePoint {
  double x = 0;      // easting from the central meridian, metres (no false easting)
  double y = 0;      // northing from the equator, metres (no false northing)
  double gamma = 0;  // convergence, degrees: from true north to grid north, clockwise
};

class TransverseMercator {
 public:
  // Semi-major axis a in metres, flattening f, scale k0 on the central meridian.
  TransverseMercator(double a, double f, double k0);

  // Latitude and longitude in degrees; lon0 is the central meridian in
  // degrees. The longitude difference is taken the short way round the globe.
  PlanePoint forward(double lon0, double lat, double lon) const;

 private:
  double e_;            // eccentricity
  double scaled_arc_;   // k0 times the rectifying radius
  double alpha_[6];     // Krüger's coefficients
};

// The zone numbers UTM knows.
inline bool utm_zone_valid(int zone) { return zone >= 1 && zone <= 60; }

// Central meridian of a UTM zone (1..60), degrees east.
double utm_central_meridian(int zone);

// UTM easting and northing in metres of a latitude and longitude (degrees)
// in the given zone, whether or not the point lies inside that zone. The
// 500 km false easting is included, and in the southern hemisphere (south
// true) the 10,000 km false northing. gamma is the convergence at the point:
// positive east of the central meridian in the northern hemisphere,
// negative there in the southern.
PlanePoint utm_forward(float lat, float lon, int zone, bool south);

}  // namespace vz
