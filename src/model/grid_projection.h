#pragma once
// The map projection of one grid, set up once from its grid record: where a
// latitude and longitude lie in the grid's plane and on the grid, and how far
// grid north is turned from true north there. The one place that tells the
// projections apart (Lambert conformal, UTM, and for WRF grids polar
// stereographic and Mercator); a new projection is a case here.
#include "model/domain.h"
#include "model/projection.h"

namespace vz {

// A point as the projection sees it.
struct ProjectedPoint {
  // Plane position, metres from the projection's origin (UTM: with its false
  // easting and, south of the equator, false northing; polar stereographic:
  // from the pole; Mercator: from the equator on the central meridian).
  // Lambert conformal works in float km: its position is that times 1000, exactly.
  double x = 0, y = 0;
  // Degrees from true north to grid north, clockwise: a direction from true
  // north less this is the direction in the grid's frame.
  float north = 0;
};

// A fractional grid position.
struct GridPoint {
  float ri, rj;  // grid column and row, 1-based at the south-west grid point
};

// The turning of directions alone: a few values of the grid record, so cheap
// to make from it. Lambert conformal grids turn by the grid set-up's cone
// factor times the longitude from clon, the other way south of the equator
// (latitude is not read); UTM grids by the meridian convergence of the point
// in the grid's own zone. Polar stereographic grids turn as a cone of factor
// 1 would, the other way about the south pole (the sign of the true
// latitude), and Mercator grids not at all (a cone of factor 0): the same sum.
class GridNorth {
 public:
  explicit GridNorth(const Domain& d)
      : utm_(d.projection == MapProjection::utm),
        hemisphere_((d.projection == MapProjection::polar_stereographic ? d.tlat1 : d.clat) >= 0.0f
                        ? 1.0f
                        : -1.0f),
        clon_(d.clon),
        cone_(d.projection == MapProjection::polar_stereographic ? 1.0f
              : d.projection == MapProjection::mercator          ? 0.0f
                                                                 : d.cone_factor),
        zone_(d.utm_zone), south_(d.utm_south) {}
  // Degrees from true north to grid north at the point (ProjectedPoint::north).
  // Inline: the observation readers turn every wind they read.
  float at(float lat, float lon) const {
    if (utm_) return utm_convergence(lat, lon);
    float dlon = lon - clon_;
    if (dlon > 180.0f) dlon = dlon - 360.0f;
    if (dlon < -180.0f) dlon = dlon + 360.0f;
    return dlon * cone_ * hemisphere_;
  }

 private:
  float utm_convergence(float lat, float lon) const;

  bool utm_;
  // Lambert: 1 for an origin at or north of the equator, -1 south of it;
  // polar stereographic: the same for the true latitude
  float hemisphere_;
  float clon_;        // central meridian, degrees east (all but UTM)
  float cone_;        // grid rotation per degree of longitude (all but UTM)
  int zone_;          // UTM zone
  bool south_;        // UTM southern hemisphere
};

class GridProjection {
 public:
  // The projection's constants worked out once, and a copy of the grid's
  // origin and spacing: a later change to the record does not move it.
  explicit GridProjection(const Domain& d);

  // Plane position of a point and the angle from true north to grid north there.
  ProjectedPoint forward(float lat, float lon) const;
  // Where a point lies on the grid. Lambert conformal: the plane position in
  // float km, then (x - x0mm5) / deltax + 1 and (y - y0mm5) / deltax + 1 in
  // float. UTM: the easting and northing in the grid's own zone, wherever the
  // point lies, and the same sums in double from the origin in metres; polar
  // stereographic and Mercator: their plane position in double metres on the
  // sphere of 6370 km, and the same sums.
  GridPoint grid_point(float lat, float lon) const;
  // The angle of forward alone.
  float grid_north(float lat, float lon) const { return north_.at(lat, lon); }

 private:
  // The plane position in double metres of a polar stereographic or Mercator grid.
  void sphere_plane(float lat, float lon, double& x, double& y) const;

  MapProjection kind_;
  LambertConformal lambert_;  // Lambert grids
  GridNorth north_;
  float x0_, y0_;   // south-west grid point, projection km (Lambert grids)
  float spacing_;   // grid spacing, km (Lambert grids)
  int zone_;        // UTM zone (UTM grids)
  bool south_;      // UTM southern hemisphere (UTM grids)
  // South-west grid point and spacing, metres (UTM, polar stereographic, Mercator grids).
  double x0_m_, y0_m_, spacing_m_;
  double clon_;   // central meridian, degrees east (polar stereographic, Mercator)
  double hemi_;   // 1 about the north pole, -1 about the south pole (polar stereographic)
  // Polar stereographic: R (1 + |sin true latitude|); Mercator: R cos(true latitude), metres.
  double scale_;
};

}  // namespace vz
