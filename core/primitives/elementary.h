// The elementary functions of Float, computed here so that every build answers the same bits: each is within
// an ulp of the true value and nearly always the correctly rounded one.
#pragma once

namespace gorvel::core {

double sine(double x);
double arctangent(double x);
double naturalLogarithm(double x);
double exponential(double x);

}  // namespace gorvel::core
