// Reading the objects with which the image describes a run of the rasterizer.
#include "state_object.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gorvel/bitblt_object.h"
#include "gorvel/pixel_layout.h"
#include "gorvel/rectangle.h"
#include "state_fields.h"

namespace gorvel::soft3d {
namespace {

// A texture is a Form with these further fields. The rasterizer checks them, but always wraps and modulates.
enum class TextureField { FirstFlag = 5, SecondFlag, Mode, Count };

template <class T>
std::span<T> wordsUnlessNil(Value array) {
    return array.isNil() ? std::span<T>{} : array.words<T>();
}

B3DRasterizerState b3dLoadRasterizerState(Value stateObject, Blitter& blitter) {
    require(blitter.isAvailable());
    const Fields fields = stateObject.fields<StateField>();
    B3DRasterizerState state;
    state.workArrays = readWorkArrays(stateObject);
    state.objects = wordsUnlessNil<Address<B3DPrimitiveObject>>(fields[StateField::ObjectTable]);
    state.textures = wordsUnlessNil<B3DPrimitiveTexture>(fields[StateField::TextureRecords]);
    if (const Value buffer = fields[StateField::SpanBuffer]; !buffer.isNil())
        state.spanBuffer = buffer.wordArray();
    if (const Value bitBlt = fields[StateField::BitBlt]; !failed() && !bitBlt.isNil()) {
        require(blitter.load(bitBlt));
        state.flush = [&blitter](int32_t left, int32_t right, int32_t y) {
            blitter.copySpan(left, right, y);
        };
    }
    return state;
}

Value fieldOrNil(Value object, FieldIndex auto index) {
    const bool exists = object.isPointers() && static_cast<size_t>(index) < object.fields().size();
    return exists ? object.fields()[index] : Value::nil();
}

// The arrays that a flush may write into: the destination's bits, and the colour table, in which some rules
// count pixels. The table is the map itself or a field of it. Another blitter may take any object.
std::array<Value, 3> arraysWrittenBy(Value bitBlt) {
    const Value map = fieldOrNil(bitBlt, BitBltField::ColorMap);
    return {fieldOrNil(fieldOrNil(bitBlt, BitBltField::Destination), FormField::Bits), map,
            fieldOrNil(map, ColorMapField::Table)};
}

// The run trusts what it has written into its arrays, so none of them may serve two purposes, or take pixels.
bool usesEachArrayOnce(const Fields& state, const Fields& objects) {
    std::vector<Oop> arrays;
    for (size_t field = 0; field < static_cast<size_t>(StateField::SpanBuffer); ++field)
        if (!state[field].isNil()) arrays.push_back(state[field].oop());
    for (size_t index = 0; index < objects.size(); ++index) arrays.push_back(objects[index].oop());
    std::ranges::sort(arrays);
    const auto isTrusted = [&arrays](Value array) { return std::ranges::binary_search(arrays, array.oop()); };
    return std::ranges::adjacent_find(arrays) == arrays.end() && !isTrusted(state[StateField::SpanBuffer]) &&
           std::ranges::none_of(arraysWrittenBy(state[StateField::BitBlt]), isTrusted);
}

void b3dLoadTexture(Value form, B3DPrimitiveTexture& record) {
    const Fields fields = form.fields<TextureField>();
    const int32_t width = fields[FormField::Width].smallInteger(1);
    const int32_t height = fields[FormField::Height].smallInteger(1);
    const auto texels = fields[FormField::Bits].wordArray();
    require(fields[FormField::Depth].smallInteger() == TextureDepth);
    require(std::cmp_equal(texels.size(), int64_t{width} * height));
    fields[TextureField::FirstFlag].boolean();
    fields[TextureField::SecondFlag].boolean();
    fields[TextureField::Mode].smallInteger(0, 1);
    if (!failed()) record = b3dSetupTexture(width, height, texels.data());
}

// Records beyond those loaded now hold stale addresses, so the run does not get to see them.
void b3dLoadTextures(B3DRasterizerState& state, const Fields& forms) {
    state.textures = state.textures.first(std::min(state.textures.size(), forms.size()));
    for (size_t index = 0; index < state.textures.size(); ++index)
        b3dLoadTexture(forms[index], state.textures[index]);
}

void b3dLoadObjects(B3DRasterizerState& state, const Fields& objects) {
    state.objects = slice(state.objects, 1, static_cast<int64_t>(objects.size()));
    for (size_t index = 0; index < state.objects.size() && !failed(); ++index) {
        const auto headers = objects[index].words<B3DPrimitiveObject>();
        if (!require(!headers.empty() && headers.front().magic == B3DPrimitiveObject::Magic)) return;
        headers.front().reference = objects[index].oop();
        state.objects[index] = addressOf(headers.data());
        state.objectArrays.push_back(objects[index].words());
    }
}

}  // namespace

std::span<uint32_t> addressableWords(Value array) {
    const auto words = array.words();
    if (!failed()) findHeapOrigin(array.oop(), words.data());
    return words;
}

Viewport b3dLoadViewport(Value viewport) {
    const Fields corners = viewport.fields<RectangleField>();
    const Fields origin = corners[RectangleField::Origin].pointFields();
    const Fields corner = corners[RectangleField::Corner].pointFields();
    return {origin[PointField::X].smallInteger(), origin[PointField::Y].smallInteger(),
            corner[PointField::X].smallInteger(), corner[PointField::Y].smallInteger()};
}

WorkArrays readWorkArrays(Value stateObject) {
    const Fields fields = stateObject.fields(static_cast<size_t>(StateField::ObjectTable) + 1);
    const auto area = [&fields](StateField field) { return addressableWords(fields[field]); };
    return {area(StateField::Faces),       area(StateField::Edges),      area(StateField::Attributes),
            area(StateField::ActiveEdges), area(StateField::AddedEdges), area(StateField::FillList)};
}

B3DRasterizerState loadRun(Value stateObject, Value objects, Value textures, Blitter& blitter) {
    B3DRasterizerState state = b3dLoadRasterizerState(stateObject, blitter);
    if (failed() || !require(usesEachArrayOnce(stateObject.fields(), objects.arrayElements()))) return {};
    // All the memory that the run needs is taken before anything is written.
    state.objectArrays.reserve(std::min(objects.arrayElements().size(), state.objects.size()));
    b3dLoadTextures(state, textures.arrayElements());
    b3dLoadObjects(state, objects.arrayElements());
    return state;
}

void b3dStoreObjects(const B3DRasterizerState& state, Value objects) {
    const Fields elements = objects.fields();
    for (size_t index = 0; index < state.objects.size(); ++index)
        elements.set(index, Value{state.objects[index]->reference});
}

}  // namespace gorvel::soft3d
