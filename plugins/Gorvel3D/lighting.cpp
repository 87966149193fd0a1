// Lighting, vertex by vertex.
#include "lighting.h"

#include <algorithm>
#include <cmath>

namespace gorvel::soft3d {
namespace {

using namespace b3d;

// Works out a lit colour for each vertex in double precision and packs it into a word at the end.
// One Shader serves the whole array: litColor loads a vertex into its fields, starts the sum from
// the emission and lets each light add to it. The light vector comes first for each light, because
// the distance, spot, diffuse and specular terms read the fields it sets.
constexpr double FullChannel = 255;
constexpr double LeastIntensity = 0.001;
constexpr double LeastSpotRange = 0.00001;

// Levels taken from a word lie in 0 to 1, but sums may pass 1 until word() limits them.
struct Shade {
    double red, green, blue, alpha;

    static Shade of(const Color& color) { return {color.red, color.green, color.blue, color.alpha}; }

    static Shade ofWord(uint32_t word) {
        const auto level = [word](Channel channel) { return channelOf(word, channel) / FullChannel; };
        return {level(Red), level(Green), level(Blue), level(Alpha)};
    }

    uint32_t word() const {
        const auto byte = [](double level) {
            // Limiting before the cast keeps a bright level from spilling into the next channel.
            // Fractions are cut off, so 0.5 gives 127, and negative levels give 0.
            return level > 0 ? static_cast<uint32_t>(std::min(level * FullChannel, FullChannel)) : 0;
        };
        return byte(alpha) << Alpha | byte(red) << Red | byte(green) << Green | byte(blue) << Blue;
    }

    void add(double factor, const Shade& a, const Shade& b = {1, 1, 1, 1}) {
        red += factor * a.red * b.red;
        green += factor * a.green * b.green;
        blue += factor * a.blue * b.blue;
        alpha += factor * a.alpha * b.alpha;
    }
};

double inverseLength(Vector v) { return reciprocalOrZero(std::sqrt(dot(v, v))); }

class Shader {
public:
    Shader(const B3DMaterial& material, uint32_t flags) : material_(material), flags_(flags) {}

    uint32_t litColor(const Vertex& vertex, std::span<const B3DLight> lights) {
        position_ = widened(vertex.position);
        normal_ = widened(vertex.normal);
        vertexColor_ = Shade::ofWord(vertex.color);
        sum_ = Shade::of(material_.emission);
        // Unlike the other tracked colours, this one joins the material's and does not replace it.
        if (flags_ & B3D_VB_TRACK_EMISSION) sum_.add(1, vertexColor_);
        for (const B3DLight& light : lights) b3dShadeVertexLight(light);
        return sum_.word();
    }

private:
    void b3dShadeVertexLight(const B3DLight& light) {
        b3dComputeLightVector(light);
        const double intensity = attenuation(light) * spotFactor(light);
        if (intensity > LeastIntensity) {
            if (light.flags & B3D_LIGHT_AMBIENT)
                reflect(intensity, light.ambient, material_.ambient, B3D_VB_TRACK_AMBIENT);
            if (light.flags & B3D_LIGHT_DIFFUSE) addDiffuse(light, intensity);
        }
        // Neither distance nor a spot's cone dims a highlight.
        if ((light.flags & B3D_LIGHT_SPECULAR) && material_.shininess > 0) addSpecular(light);
    }

    void b3dComputeLightVector(const B3DLight& light) {
        if (light.flags & B3D_LIGHT_POSITIONAL) {
            const Vector fromLight = position_ - widened(light.position);
            distance_ = std::sqrt(dot(fromLight, fromLight));
            // A vertex at the light's own position would divide by zero. The negated distance
            // turns the vector round to face the light.
            toLight_ = distance_ == 0 ? Vector{} : fromLight / -distance_;
        } else if (light.flags & B3D_LIGHT_DIRECTIONAL) {
            toLight_ = widened(light.direction);
        }
    }

    double attenuation(const B3DLight& light) const {
        if (!(light.flags & B3D_LIGHT_ATTENUATED)) return 1;
        // With constant 1, linear 0, quadratic 0.25 and distance 2 this is 1 / (1 + 2 * 0.5), a
        // half.
        return 1 / (light.constantAttenuation +
                    distance_ * (light.quadraticAttenuation * distance_ + light.linearAttenuation));
    }

    double spotFactor(const B3DLight& light) const {
        if (!(light.flags & B3D_LIGHT_HAS_SPOT)) return 1;
        // A spot's direction points away from it and toLight_ points back, so the negated product
        // is greatest on the axis.
        const double cosine = -dot(widened(light.direction), toLight_);
        if (light.spotOuterCos > cosine) return 0;
        // With outer cosine 0.5, range 0.25 and exponent 2, a cosine of 0.625 gives 0.5 squared,
        // or 0.25. A range too small to divide by gives the whole cone full light.
        if (light.spotCosRange > LeastSpotRange)
            return std::pow((cosine - light.spotOuterCos) / light.spotCosRange, double{light.spotExponent});
        return 1;
    }

    void addDiffuse(const B3DLight& light, double intensity) {
        // Neither vector is normalized here, so a longer normal brightens the vertex.
        double cosine = dot(normal_, toLight_);
        // Back faces are lit when the flag is clear, and dark when it is set.
        if (!(flags_ & B3D_VB_TWO_SIDED)) cosine = std::abs(cosine);
        if (cosine > 0) reflect(intensity * cosine, light.diffuse, material_.diffuse, B3D_VB_TRACK_DIFFUSE);
    }

    void addSpecular(const B3DLight& light) {
        const Vector view =
            flags_ & B3D_VB_LOCAL_VIEWER ? position_ * inverseLength(position_) : Vector{0, 0, 1};
        // The view vector runs from the eye to the vertex, so subtracting it adds the direction
        // back to the eye.
        const Vector halfway = toLight_ - view;
        const double alignment = dot(normal_, halfway);
        if (alignment > 0) {
            // Normalizing can wait until here, since the length does not affect the sign tested
            // above.
            const double highlight =
                std::pow(alignment * inverseLength(halfway), double{material_.shininess});
            reflect(highlight, light.specular, material_.specular, B3D_VB_TRACK_SPECULAR);
        }
    }

    void reflect(double factor, const Color& ofLight, const Color& ofMaterial, uint32_t trackingFlag) {
        if (flags_ & trackingFlag)
            sum_.add(factor, Shade::of(ofLight), vertexColor_);
        else
            sum_.add(factor, Shade::of(ofMaterial), Shade::of(ofLight));
    }

    const B3DMaterial material_;
    const uint32_t flags_;

    Vector position_;
    Vector normal_;
    Shade vertexColor_{};
    Shade sum_{};

    // A light that does not set these finds them as the light before it left them, even at another vertex.
    Vector toLight_;
    double distance_ = 0;
};

}  // namespace

void shadeVertices(std::span<Vertex> vertices, std::span<const B3DLight> lights, const B3DMaterial& material,
                   uint32_t flags) {
    Shader shader{material, flags};
    // Where a term tracks the vertex colour, the old colour is an input, so shading the same
    // vertices twice can give another result.
    for (Vertex& vertex : vertices) vertex.color = shader.litColor(vertex, lights);
}

}  // namespace gorvel::soft3d
