// The module's own log, "Gorvel3D.log" in the current directory, and the traces that both back ends write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "backend.h"

namespace gorvel::b3dx {

// A line is written when the verbosity is at least its level.
enum class Level : int32_t {
    Errors = 1,
    FailedCalls = 2,
    Choices = 3,
    BadHandles = 4,
    Operations = 5,
    Lookups = 7,
};

void setVerboseLevel(int32_t level);
bool isLogging(Level level);

[[gnu::format(gnu_printf, 2, 3)]] void logAt(Level level, const char* format, ...);

struct FlagName {
    uint32_t flag;
    const char* name;
};

// The names of the flags that are set, run together.
std::string namesOf(uint32_t flags, std::initializer_list<FlagName> names);

// These write at Level::Operations.
void traceVector(const char* label, const Vector3& vector);
void traceArea(const Area& area);
void traceViewport(const Area& viewport);
void traceNewTexture(const Extent& extent);
void traceLight(int32_t index, const B3DLight* light);
void traceMaterial(const B3DMaterial* material);
void traceVertexBuffer(const VertexBuffer& buffer);

// A light's colour as it is to be installed, which is all zeros unless the light has its flag.
Color tracedLightColor(const char* label, const Color& color, bool isFlagged);

}  // namespace gorvel::b3dx
