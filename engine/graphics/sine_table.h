// Sines of whole degrees for the eased animations, and the small camera projection beside them.
#pragma once

#include <cstdint>

// Filled once at start (BuildTrigTables); entry i is sin or tan of i degrees, i = 0-179.
extern double sinTable[180];
extern double tanTable[180];

void BuildTrigTables();

// sin(degree°) for any whole degree: the table for 0-179, exact 0 at 180, the rest by symmetry.
double SinDeg(int32_t degree);

struct ProjectedPoint {
  int32_t x = 0, y = 0, z = 0;       // world position
  int32_t screenX = 0, screenY = 0;  // projected, before the caller centres it
  double depth = 0;
};

struct CameraAngles {
  double yaw = 0;    // radians
  double pitch = 0;  // radians
};

// out = (r cos b sin a, r sin b, r cos b cos a), each truncated toward zero.
void SphericalToCartesian(double r, double a, double b, int32_t out[3]);
// Projects the point for a camera on the sphere of radius r at (yaw a, pitch b) looking at the origin.
void ProjectPoint(double r, double a, double b, ProjectedPoint& point);
// rotation: rows 0-2 of the camera rotation, m0-m8.
void ProjectWithMatrix(const double rotation[9], double r, double a, double b, ProjectedPoint& point);
void AddOffset(CameraAngles& angles, double yaw, double pitch, double deltaYaw, double deltaPitch);
