/*
 * Appends formatted lines to a log file when the verbosity reaches their level. The trace
 * functions break lights, materials, areas and vertex buffers into such lines and pass them to
 * logAt, which makes the check and does the writing. The verbosity is the one piece of shared
 * state; setVerboseLevel changes it for both back ends at once. tracedLightColor differs from the
 * other traces in that its result matters as well as its output.
 */
#include "log.h"

#include <cstdarg>
#include <cstdio>

#include "gorvel/win32/resource.h"

namespace gorvel::b3dx {
namespace {

// The name is relative and resolved at each opening, so a change of the current directory sends
// later lines to another file.
constexpr const char* LogFileName = "Gorvel3D.log";

// It outlasts an unloading of the module.
int32_t verbosity = static_cast<int32_t>(Level::Errors);

void traceColor(const char* label, const Color& color) {
    logAt(Level::Operations, "\t%s: %g, %g, %g, %g\n", label, color.red, color.green, color.blue,
          color.alpha);
}

// Each name brings its own leading space, because namesOf puts nothing between them.
std::string namesOfLightFlags(uint32_t flags) {
    return namesOf(flags, {{B3D_LIGHT_AMBIENT, " B3D_LIGHT_AMBIENT"},
                           {B3D_LIGHT_DIFFUSE, " B3D_LIGHT_DIFFUSE"},
                           {B3D_LIGHT_SPECULAR, " B3D_LIGHT_SPECULAR"},
                           {B3D_LIGHT_POSITIONAL, " B3D_LIGHT_POSITIONAL"},
                           {B3D_LIGHT_DIRECTIONAL, " B3D_LIGHT_DIRECTIONAL"},
                           {B3D_LIGHT_ATTENUATED, " B3D_LIGHT_ATTENUATED"},
                           {B3D_LIGHT_HAS_SPOT, " B3D_LIGHT_HAS_SPOT"}});
}

}  // namespace

void setVerboseLevel(int32_t level) { verbosity = level; }
// Levels add up: a verbosity of 5 lets through Errors to Operations but not Lookups, which is 7.
// At 0 or below nothing is written.
bool isLogging(Level level) { return verbosity >= static_cast<int32_t>(level); }

void logAt(Level level, const char* format, ...) {
    // Comes first so that a silenced line costs no file access. The caller has evaluated the
    // arguments by then all the same.
    if (!isLogging(level)) return;
    // Closed after every line, so that the log is complete even if the driver then crashes.
    const host::UniqueResource<FILE*, fclose> file{std::fopen(LogFileName, "at")};
    // If the file cannot be opened the line is dropped, and the caller is not told.
    if (!file) return;
    va_list values;
    va_start(values, format);
    std::vfprintf(file.get(), format, values);
    va_end(values);
}

// The text follows the order of the list, not of the bits. Bits that have no entry are left out,
// and no match gives an empty text.
std::string namesOf(uint32_t flags, std::initializer_list<FlagName> names) {
    std::string text;
    for (const auto& [flag, name] : names)
        if (flags & flag) text += name;
    return text;
}

void traceVector(const char* label, const Vector3& vector) {
    logAt(Level::Operations, "\t%s: %g, %g, %g\n", label, vector.x, vector.y, vector.z);
}

void traceArea(const Area& area) {
    logAt(Level::Operations, "\tx: %d\n\ty: %d\n\tw: %d\n\th: %d\n", area.x, area.y, area.width, area.height);
}

void traceViewport(const Area& viewport) {
    logAt(Level::Operations, "### New Viewport\n");
    traceArea(viewport);
}

void traceNewTexture(const Extent& extent) {
    logAt(Level::Operations, "### Allocating new texture (w = %d, h = %d, d = %d)\n", extent.width,
          extent.height, extent.depth);
}

void traceLight(int32_t index, const B3DLight* light) {
    // logAt would drop the lines anyway, but only after the flag names had been put together as
    // its argument.
    if (!isLogging(Level::Operations)) return;
    logAt(Level::Operations, "### New Light (%d)\n", index);
    // A null light means that the slot is switched off. The return keeps the lines below from
    // reading through the null pointer.
    if (light == nullptr) {
        logAt(Level::Operations, "\tDISABLED\n");
        return;
    }
    traceColor("ambient       ", light->ambient);
    traceColor("diffuse       ", light->diffuse);
    traceColor("specular      ", light->specular);
    traceVector("position      ", light->position);
    traceVector("direction     ", light->direction);
    // The three factors travel as a Vector3 merely to be printed on one line, in the order
    // constant, linear, quadratic.
    traceVector("attenuation   ",
                {light->constantAttenuation, light->linearAttenuation, light->quadraticAttenuation});
    logAt(Level::Operations, "\tflags [%d]:%s\n", static_cast<int32_t>(light->flags),
          namesOfLightFlags(light->flags).c_str());
    logAt(Level::Operations, "\tspot exponent : %g\n", light->spotExponent);
    logAt(Level::Operations, "### Installing Light (%d)\n", index);
}

void traceMaterial(const B3DMaterial* material) {
    logAt(Level::Operations, "### New Material\n");
    // Null is a valid argument here too and has to be caught before the fields are read.
    if (material == nullptr) {
        logAt(Level::Operations, "\tOFF (material == nil)\n");
        return;
    }
    traceColor("ambient  ", material->ambient);
    traceColor("diffuse  ", material->diffuse);
    traceColor("specular ", material->specular);
    traceColor("emission ", material->emission);
    logAt(Level::Operations, "\tshininess: %g\n", material->shininess);
}

void traceVertexBuffer(const VertexBuffer& buffer) {
    // Spares the building of three strings when they would not be written.
    if (!isLogging(Level::Operations)) return;
    const std::string color = namesOf(buffer.flags, {{B3D_VB_TRACK_AMBIENT, " B3D_VB_TRACK_AMBIENT"},
                                                     {B3D_VB_TRACK_DIFFUSE, " B3D_VB_TRACK_DIFFUSE"},
                                                     {B3D_VB_TRACK_SPECULAR, " B3D_VB_TRACK_SPECULAR"},
                                                     {B3D_VB_TRACK_EMISSION, " B3D_VB_TRACK_EMISSION"}});
    const std::string light = namesOf(buffer.flags, {{B3D_VB_LOCAL_VIEWER, " B3D_VB_LOCAL_VIEWER"},
                                                     {B3D_VB_TWO_SIDED, " B3D_VB_TWO_SIDED"}});
    const std::string vertex = namesOf(buffer.flags, {{B3D_VB_HAS_NORMALS, " B3D_VB_HAS_NORMALS"},
                                                      {B3D_VB_HAS_TEXTURES, " B3D_VB_HAS_TEXTURES"}});
    logAt(Level::Operations, "### Primitive : %d\n", static_cast<int32_t>(buffer.type));
    logAt(Level::Operations, "\ttexHandle   : %d\n", buffer.texture);
    logAt(Level::Operations, "\tcolor flags :%s\n\tlight flags :%s\n\tvertex flags:%s\n", color.c_str(),
          light.c_str(), vertex.c_str());
}

// The result depends on isFlagged alone and never on the verbosity, so the colour installed is the
// same with the log off.
Color tracedLightColor(const char* label, const Color& color, bool isFlagged) {
    if (!isFlagged) {
        logAt(Level::Operations, "\t%s: OFF (0, 0, 0, 1)\n", label);
        return {};
    }
    traceColor(label, color);
    return color;
}

}  // namespace gorvel::b3dx
