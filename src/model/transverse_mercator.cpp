#include "model/transverse_mercator.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace vz {

namespace {
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1.0 / 298.257223563;
constexpr double kUtmScale = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;

// Longitude difference folded into [-180, 180).
double longitude_difference(double lon, double lon0) {
  double d = std::remainder(lon - lon0, 360.0);
  if (d >= 180.0) d -= 360.0;
  return d;
}
}  // namespace

TransverseMercator::TransverseMercator(double a, double f, double k0) {
  e_ = std::sqrt(f * (2.0 - f));
  const double n = f / (2.0 - f);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
  scaled_arc_ = k0 * a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
  alpha_[0] = n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 -
              127.0 * n5 / 288.0 + 7891.0 * n6 / 37800.0;
  alpha_[1] = 13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 -
              1983433.0 * n6 / 1935360.0;
  alpha_[2] = 61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 +
              167603.0 * n6 / 181440.0;
  alpha_[3] = 49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0;
  alpha_[4] = 34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0;
  alpha_[5] = 212378941.0 * n6 / 319334400.0;
}

PlanePoint TransverseMercator::forward(double lon0, double lat, double lon) const {
  const double phi = lat * kDegree;
  const double lam = longitude_difference(lon, lon0) * kDegree;
  const double sin_phi = std::sin(phi), cos_phi = std::cos(phi);
  const double cos_lam = std::cos(lam), sin_lam = std::sin(lam);
  // Conformal latitude chi, as its sine and cosine so that the poles need no
  // special case.
  const double sigma = std::sinh(e_ * std::atanh(e_ * sin_phi));
  const double chi_num = sin_phi * std::hypot(1.0, sigma) - sigma;
  const double chi_h = std::hypot(chi_num, cos_phi);
  const double sin_chi = chi_num / chi_h, cos_chi = cos_phi / chi_h;
  // Position on the conformal sphere (spherical transverse Mercator).
  const double xip = std::atan2(sin_chi, cos_chi * cos_lam);
  const double etap = std::asinh(cos_chi * sin_lam / std::hypot(sin_chi, cos_chi * cos_lam));
  // Convergence on the conformal sphere, then the series' own correction.
  const double gamma_sphere = std::atan2(sin_lam * sin_chi, cos_lam);
  // Krüger's series in the complex variable zeta' = xip + i etap:
  //   zeta = zeta' + sum alpha_j sin(2j zeta'),
  //   dzeta/dzeta' = 1 + sum 2j alpha_j cos(2j zeta'),
  // both summed by Clenshaw's recurrence from the sine and cosine of 2 zeta'
  // alone. The derivative's argument is the series' part of the convergence.
  const std::complex<double> zp(xip, etap);
  const double sx = std::sin(2.0 * xip), cx = std::cos(2.0 * xip);
  const double sh = std::sinh(2.0 * etap), ch = std::cosh(2.0 * etap);
  const std::complex<double> s2(sx * ch, cx * sh), c2(cx * ch, -sx * sh);  // sin, cos of 2 zeta'
  const std::complex<double> twice_cos = 2.0 * c2;
  std::complex<double> y0(0.0), y1(0.0), z0(0.0), z1(0.0);
  for (int j = 6; j >= 1; --j) {
    const std::complex<double> y = alpha_[j - 1] + twice_cos * y0 - y1;
    const std::complex<double> z = 2.0 * j * alpha_[j - 1] + twice_cos * z0 - z1;
    y1 = y0;
    y0 = y;
    z1 = z0;
    z0 = z;
  }
  const std::complex<double> zeta = zp + y0 * s2;
  const std::complex<double> slope = 1.0 + z0 * c2 - z1;
  PlanePoint out;
  out.x = scaled_arc_ * zeta.imag();
  out.y = scaled_arc_ * zeta.real();
  out.gamma = (gamma_sphere - std::arg(slope)) / kDegree;
  return out;
}

double utm_central_meridian(int zone) { return 6.0 * zone - 183.0; }

PlanePoint utm_forward(float lat, float lon, int zone, bool south) {
  static const TransverseMercator wgs84(kWgs84A, kWgs84F, kUtmScale);
  PlanePoint p = wgs84.forward(utm_central_meridian(zone), lat, lon);
  p.x += kFalseEasting;
  if (south) p.y += kFalseNorthingSouth;
  return p;
}

}  // namespace vz
