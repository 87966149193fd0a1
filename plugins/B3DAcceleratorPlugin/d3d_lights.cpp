// Direct3D's lights and material.
//
// The device's view transform is never set. So the world transform is the image's model-view matrix, and
// lights are in eye coordinates.
#include <bit>

#include "d3d_renderer.h"
#include "log.h"

namespace gorvel::b3dx::d3d {
namespace {

// The square root of the largest float.
constexpr float MaxLightRange = 0x1.FFFFFEp63F;

// std::bit_cast compiles only if both types have the same size, but it does not check what the
// bytes mean: Color has to keep its floats in the order red, green, blue, alpha.
D3DCOLORVALUE toDevice(const Color& color) { return std::bit_cast<D3DCOLORVALUE>(color); }

D3DVECTOR tracedVector(const char* label, const Vector3& vector) {
    traceVector(label, vector);
    return std::bit_cast<D3DVECTOR>(vector);
}

// Direct3D divides the light by dvAttenuation0 + dvAttenuation1 * d + dvAttenuation2 * d * d at
// distance d. The factors (1, 0, 0) therefore leave it undimmed, while (0, 0.5, 0) would halve it
// at distance 4.
void addAttenuation(D3DLIGHT7& result, const B3DLight& light) {
    const Vector3 attenuation = attenuationOf(light);
    result.dvAttenuation0 = attenuation.x;
    result.dvAttenuation1 = attenuation.y;
    result.dvAttenuation2 = attenuation.z;
    if (light.flags & B3D_LIGHT_ATTENUATED)
        traceVector("attenuation", attenuation);
    else
        logAt(Level::Operations, "\tattenuation: OFF (1, 0, 0)\n");
}

// The device takes the image's half-angles for its whole cones.
void addSpot(D3DLIGHT7& result, const B3DLight& light) {
    result.dltType = D3DLIGHT_SPOT;
    result.dvDirection = tracedVector("spot direction", light.direction);
    result.dvFalloff = light.spotExponent;
    result.dvPhi = static_cast<float>(halfAngleOf(light.spotOuterCos));
    result.dvTheta = static_cast<float>(halfAngleOf(light.spotInnerCos));
    logAt(Level::Operations, "\tdvPhi: %g\n\tdvTheta: %g\n", result.dvPhi, result.dvTheta);
}

D3DLIGHT7 toDevice(const B3DLight& light) {
    D3DLIGHT7 result{};
    result.dcvDiffuse =
        toDevice(tracedLightColor("diffuse  ", light.diffuse, light.flags & B3D_LIGHT_DIFFUSE));
    result.dcvSpecular =
        toDevice(tracedLightColor("specular ", light.specular, light.flags & B3D_LIGHT_SPECULAR));
    result.dcvAmbient =
        toDevice(tracedLightColor("ambient  ", light.ambient, light.flags & B3D_LIGHT_AMBIENT));
    // The positional flag wins if both are set; the direction then reaches the device only through
    // addSpot.
    if (light.flags & B3D_LIGHT_POSITIONAL) {
        result.dltType = D3DLIGHT_POINT;
        result.dvPosition = tracedVector("position ", light.position);
    } else if (light.flags & B3D_LIGHT_DIRECTIONAL) {
        result.dltType = D3DLIGHT_DIRECTIONAL;
        result.dvDirection = tracedVector("direction", light.direction);
    }
    addAttenuation(result, light);
    // Has to come after the type is chosen, because it replaces D3DLIGHT_POINT by D3DLIGHT_SPOT.
    // The position stored above stays in use.
    if (light.flags & B3D_LIGHT_HAS_SPOT) addSpot(result, light);
    // Direct3D cuts a light off beyond its range, so the largest range leaves all dimming to the
    // attenuation.
    result.dvRange = MaxLightRange;
    return result;
}

}  // namespace

bool d3dDisableLights(int32_t handle) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    logAt(Level::Operations, "### Disabling all lights\n");
    // Counts up to the highest index ever loaded, gaps included: after loading lights 0 and 3 it
    // switches off 0, 1, 2 and 3. With no light loaded it must do nothing, so None has to be below
    // 0.
    for (int32_t index = 0; index <= renderer->highestLight; ++index)
        succeeded(renderer->device->LightEnable(index, FALSE));
    renderer->highestLight = None;
    return true;
}

bool d3dLoadLight(int32_t handle, int32_t index, const B3DLight* light) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    // The device takes the index as a DWORD, in which a negative number would become a huge one.
    if (!renderer || index < 0) return false;
    IDirect3DDevice7* device = renderer->device.get();
    traceLight(index, light);
    if (light == nullptr) {
        // highestLight is left alone here: it is an upper bound for d3dDisableLights, not a count
        // of the lights that are on.
        succeeded(device->LightEnable(index, FALSE));
        return true;
    }
    renderer->highestLight = std::max(renderer->highestLight, index);

    D3DLIGHT7 deviceLight = toDevice(*light);
    // Starts as the identity, so that SetTransform below has a defined matrix to put back even if
    // GetTransform fails.
    auto world = std::bit_cast<D3DMATRIX>(IdentityMatrix);
    succeeded(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world));
    // The light is already in eye coordinates, so it is handed over with no model-view matrix in
    // force. The saved matrix must go back afterwards, or the next vertices would be drawn
    // untransformed.
    setMatrix(*renderer, D3DTRANSFORMSTATE_WORLD, &IdentityMatrix);
    succeeded(device->SetLight(index, &deviceLight));
    succeeded(device->LightEnable(index, TRUE));
    succeeded(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
    return true;
}

bool d3dSetMaterial(int32_t handle, const B3DMaterial* material) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    traceMaterial(material);
    // No material means no lighting. The device keeps its former material, which has no effect
    // until lighting is on again.
    setState(*renderer, D3DRENDERSTATE_LIGHTING, material != nullptr);
    if (material == nullptr) return true;

    D3DMATERIAL7 deviceMaterial{};
    deviceMaterial.diffuse = toDevice(material->diffuse);
    deviceMaterial.ambient = toDevice(material->ambient);
    deviceMaterial.specular = toDevice(material->specular);
    deviceMaterial.emissive = toDevice(material->emission);
    deviceMaterial.power = material->shininess;
    succeeded(renderer->device->SetMaterial(&deviceMaterial));
    return true;
}

}  // namespace gorvel::b3dx::d3d
