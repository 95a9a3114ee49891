// Whole-degree sine and tangent tables and the point projection used by the 3-D snow path.
#include "engine/graphics/sine_table.h"

#include <cmath>
#include <numbers>

double sinTable[180];
double tanTable[180];

void BuildTrigTables() {
  // The angle is formed in extended precision and each result rounded to double once.
  for (int i = 0; i < 180; ++i) {
    long double angle = i * std::numbers::pi_v<long double> * (1.0L / 180.0L);
    sinTable[i] = static_cast<double>(std::sin(angle));
    tanTable[i] = static_cast<double>(std::tan(angle));
  }
}

namespace {
// The tables are ready before any caller runs, whether or not BuildTrigTables has been called yet.
const bool tablesBuilt = (BuildTrigTables(), true);
}  // namespace

double SinDeg(int32_t degree) {
  int32_t n = degree % 360;
  if (n < 0) n += 360;
  if (n < 180) return sinTable[n];
  if (n == 180) return 0.0;
  return -sinTable[n - 180];
}

void SphericalToCartesian(double r, double a, double b, int32_t out[3]) {
  auto truncate = [](double v) -> int32_t {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<int32_t>(v);
  };
  out[0] = truncate(r * std::cos(b) * std::sin(a));
  out[1] = truncate(r * std::sin(b));
  out[2] = truncate(r * std::cos(b) * std::cos(a));
}

void ProjectPoint(double r, double a, double b, ProjectedPoint& point) {
  double s = std::sin(-a), c = std::cos(-a), sp = std::sin(b), cp = std::cos(b);
  const double rotation[9] = {c, 0, s, -s * sp, -cp, c * sp, -s * cp, sp, c * cp};
  ProjectWithMatrix(rotation, r, a, b, point);
}

void ProjectWithMatrix(const double rotation[9], double r, double a, double b, ProjectedPoint& point) {
  int32_t camera[3];
  SphericalToCartesian(r, a, b, camera);
  const double d[3] = {static_cast<double>(int64_t{point.x} - camera[0]),
                       static_cast<double>(int64_t{point.y} - camera[1]),
                       static_cast<double>(int64_t{point.z} - camera[2])};
  auto dot = [&](int row) {
    return d[0] * rotation[row * 3] + d[1] * rotation[row * 3 + 1] + d[2] * rotation[row * 3 + 2];
  };
  double depth = dot(2) / r;
  point.depth = -depth;
  // A point in the camera's own plane (or a zero radius) has no projection; it lands on the centre.
  auto project = [&](double v) -> int32_t {
    double q = v / depth;
    if (!(q > -2147483649.0 && q < 2147483648.0)) return 0;
    return static_cast<int32_t>(q);
  };
  point.screenX = project(dot(0));
  point.screenY = project(dot(1));
}

void AddOffset(CameraAngles& angles, double yaw, double pitch, double deltaYaw, double deltaPitch) {
  angles.yaw = yaw + deltaYaw;
  angles.pitch = pitch + deltaPitch;
}
