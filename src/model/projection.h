#pragma once
// Spherical Lambert conformal conic projection, earth radius 6370 km.

namespace vz {

// Geographic (ylat, xlon, degrees) to plane (xloc, yloc, km); iway is always 0.
void lcpgeo(int iway, float phic, float xlonc, float truelat1, float truelat2, float& xloc,
            float& yloc, float xlon, float ylat);

// Cone factor of the grid set-up (its own rule, distinct from lcpgeo's constant).
float cone_factor(float tlat1, float tlat2);

}  // namespace vz
