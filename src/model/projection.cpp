/*
 * Turns longitude and latitude into kilometres on a Lambert conformal plane, and works out a cone
 * factor by a separate rule. The constructor derives the constants from the origin and the true
 * latitudes; to_plane applies them to each point, and lcpgeo does both for a single point.
 */
#include "model/projection.h"

#include <cmath>

namespace vz {

namespace {
constexpr float kD2r = 0.017453292f;  // degrees to radians
constexpr float kRadius = 6370.0f;    // earth radius, km
}  // namespace

LambertConformal::LambertConformal(float phic, float xlonc, float truelat1, float truelat2)
    : phic_(phic), xlonc_(xlonc) {
  const float d = kD2r;
  const float s = phic < 0.0f ? -1.0f : 1.0f;
  float pole = 90.0f;
  // A first true latitude beyond 90 degrees replaces both: 999 gives 60 and 30, or -60 and -30 for
  // a southern origin.
  if (std::fabs(truelat1) > 90.0f) {
    truelat1 = 60.0f * s;
    truelat2 = 30.0f * s;
  }
  float n;
  if (truelat1 == truelat2) {
    n = std::sin(truelat2 * d);
  } else {
    float num = std::log10(std::cos(truelat1 * d)) - std::log10(std::cos(truelat2 * d));
    float den = std::log10(std::tan((45.0f - s * truelat1 * 0.5f) * d)) -
                std::log10(std::tan((45.0f - s * truelat2 * 0.5f) * d));
    n = num / den;
  }
  float psi = (90.0f - s * truelat1) * d;
  // South of the equator psi and pole change sign together, so the tangent ratio given to pow
  // stays positive; a negative base with a fractional exponent would give NaN.
  if (phic < 0.0f) {
    psi = -psi;
    pole = -90.0f;
  }
  const float k = std::sin(psi) * (kRadius / n);
  const float tpsi = std::tan(psi * 0.5f);
  pole_ = pole;
  n_ = n;
  k_ = k;
  tpsi_ = tpsi;
  y0_ = -(k * std::pow(std::tan((pole - phic) * d * 0.5f) / tpsi, n));
}

void LambertConformal::to_plane(float xlon, float ylat, float& xloc, float& yloc) const {
  const float d = kD2r;
  float delta = xlon - xlonc_;
  // Takes the short way round the date line: origin 170 and point -170 give -340, which becomes
  // 20.
  if (delta > 180.0f) delta = delta - 360.0f;
  if (delta < -180.0f) delta = delta + 360.0f;
  const float theta = delta * n_ * d;
  const float r = -(k_ * std::pow(std::tan((pole_ - ylat) * d * 0.5f) / tpsi_, n_));
  float x, y;
  if (phic_ < 0.0f) {
    x = r * std::sin(theta);
    y = r * std::cos(theta);
  } else {
    x = -(r * std::sin(theta));
    y = r * std::cos(theta);
  }
  xloc = x;
  yloc = y - y0_;
}

void lcpgeo(float phic, float xlonc, float truelat1, float truelat2, float& xloc,
            float& yloc, float xlon, float ylat) {
  LambertConformal(phic, xlonc, truelat1, truelat2).to_plane(xlon, ylat, xloc, yloc);
}

float cone_factor(float tlat1, float tlat2) {
  const float d = kD2r;
  // Nearly equal latitudes would divide two differences close to zero, so they use the sine
  // instead; 30 and 60 give about 0.716 here.
  if (std::fabs(tlat1 - tlat2) > 0.1f) {
    float num = std::log(std::cos(tlat1 * d)) - std::log(std::cos(tlat2 * d));
    float den = std::log(std::tan((90.0f - std::fabs(tlat1)) * d * 0.5f)) -
                std::log(std::tan((90.0f - std::fabs(tlat2)) * d * 0.5f));
    return num / den;
  }
  return std::sin(std::fabs(tlat1) * d);
}

}  // namespace vz
