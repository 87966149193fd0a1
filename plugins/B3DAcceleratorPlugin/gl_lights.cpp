// OpenGL's lights and material.
#include <numbers>

#include "gl_renderer.h"
#include "log.h"

namespace gorvel::b3dx::gl {
namespace {

// OpenGL takes cut-offs from 0 to 90 degrees, and 180 as a special value for light in all
// directions.
constexpr double NoSpotCutOff = 180;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

void setLightColors(GLenum name, const B3DLight& light) {
    // glLightfv copies the numbers during the call, so the temporary array from floatsOf may
    // vanish right after it.
    const auto set = [&](GLenum which, const char* label, const Color& color, uint32_t flag) {
        glLightfv(name, which, floatsOf(tracedLightColor(label, color, light.flags & flag)).data());
    };
    set(GL_AMBIENT, "ambient  ", light.ambient, B3D_LIGHT_AMBIENT);
    set(GL_DIFFUSE, "diffuse  ", light.diffuse, B3D_LIGHT_DIFFUSE);
    set(GL_SPECULAR, "specular ", light.specular, B3D_LIGHT_SPECULAR);
}

// OpenGL would put these through the model-view matrix, but they are in eye coordinates already.
void setLightGeometry(GLenum name, const B3DLight& light) {
    // Works on whichever matrix stack is current, so the matrix mode must be GL_MODELVIEW here.
    // The pop gives drawing its matrix back.
    glPushMatrix();
    glLoadIdentity();
    // OpenGL tells the two kinds apart by the fourth number: 1 makes a point that has a place, 0 a
    // direction infinitely far away.
    if (light.flags & B3D_LIGHT_POSITIONAL)
        glLightfv(name, GL_POSITION, floatsOf(light.position, 1).data());
    else if (light.flags & B3D_LIGHT_DIRECTIONAL)
        glLightfv(name, GL_POSITION, floatsOf(light.direction, 0).data());
    // Only three numbers are read for a spot direction; the fourth is not used.
    if (light.flags & B3D_LIGHT_HAS_SPOT)
        glLightfv(name, GL_SPOT_DIRECTION, floatsOf(light.direction, 0).data());
    glPopMatrix();
}

void setLightFalloff(GLenum name, const B3DLight& light) {
    const Vector3 attenuation = attenuationOf(light);
    glLightf(name, GL_CONSTANT_ATTENUATION, attenuation.x);
    glLightf(name, GL_LINEAR_ATTENUATION, attenuation.y);
    glLightf(name, GL_QUADRATIC_ATTENUATION, attenuation.z);

    // A light keeps its settings from one load to the next. Both spot values are therefore written
    // for ordinary lights too, or a light that was once a spot would keep its cone.
    const bool isSpot = light.flags & B3D_LIGHT_HAS_SPOT;
    glLightf(name, GL_SPOT_EXPONENT, isSpot ? light.spotExponent : 0);
    // OpenGL wants degrees where halfAngleOf gives radians: pi / 4 becomes 45.
    const double cutOff = isSpot ? halfAngleOf(light.spotOuterCos) * DegreesPerRadian : NoSpotCutOff;
    glLightf(name, GL_SPOT_CUTOFF, static_cast<float>(cutOff));
}

}  // namespace

bool glDisableLights(int32_t handle) {
    // OpenGL calls act on the thread's current context, so the renderer's must be made current
    // before any of them.
    if (!activateOrComplain(handle)) return false;
    logAt(Level::Operations, "### Disabling all lights\n");
    // Covers every light the context has, at least 8, so no record of the lights in use is needed.
    const GLint count = integerState(GL_MAX_LIGHTS);
    for (GLint index = 0; index < count; ++index) glDisable(GL_LIGHT0 + index);
    checkForError();
    return true;
}

bool glLoadLight(int32_t handle, int32_t index, const B3DLight* light) {
    if (!activateOrComplain(handle)) return false;
    // The light names are consecutive: index 3 gives GL_LIGHT3.
    const GLenum name = GL_LIGHT0 + index;
    traceLight(index, light);
    setEnabled(name, light != nullptr);
    // A null light is only switched off; its old settings stay in the context until the next load
    // overwrites them.
    if (light != nullptr) {
        setLightColors(name, *light);
        setLightGeometry(name, *light);
        setLightFalloff(name, *light);
    }
    checkForError();
    return true;
}

bool glSetMaterial(int32_t handle, const B3DMaterial* material) {
    if (!activateOrComplain(handle)) return false;
    traceMaterial(material);
    // Without a material the vertices are drawn unlit, and the last material stays set but has no
    // effect.
    setEnabled(GL_LIGHTING, material != nullptr);
    if (material != nullptr) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, floatsOf(material->ambient).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, floatsOf(material->diffuse).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, floatsOf(material->specular).data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, floatsOf(material->emission).data());
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material->shininess);
    }
    checkForError();
    return true;
}

}  // namespace gorvel::b3dx::gl
