// Work areas, primitive objects, and how runs begin and end.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "engine_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using b3d::PrimitiveType;
using testing::Each;
using testing::ElementsAre;

using Words = std::vector<uint32_t>;

constexpr uint32_t Blue = 0xFF0000FF;
constexpr uint32_t White = 0xFFFFFFFF;

// Words of the records that the image sees.
enum { Magic, OwnAddress, Capacity, HighWaterMark, FreeCount, FirstFree };
// The edge tables have their own fields after the magic and the address, so these count on from
// word 2: EntryCount is word 3 and StoppedRightEdge word 7.
enum { StoppedAtIndex = 2, EntryCount, EntryCapacity, StoppedAtLine, StoppedLeftEdge, StoppedRightEdge };
// The header takes 21 words and a dummy vertex the next 16, which puts the first real vertex at
// word 37. VertexCount includes the dummy.
enum { Flags = 5, MinY = 10, InvalidFaceCount = 15, FaceCount = 17, VertexCount = 19, FirstVertex = 37 };

Words wordsIn(const Handle& array, size_t first, size_t count) {
    const auto words = array.body<uint32_t>().subspan(first, count);
    return {words.begin(), words.end()};
}

// Areas and objects record where their own body starts, four bytes past the oop.
uint32_t addressOf(const Handle& array) { return array.oop() + 4; }

// The faces follow the last vertex. With three vertices VertexCount is 4, so they begin at word 37
// + 16 * 3 = 85, with three vertex numbers to a face.
Words facesOf(const Handle& object) {
    const auto words = object.body<uint32_t>();
    return wordsIn(object, FirstVertex + 16 * (words[VertexCount] - 1), 3 * words[FaceCount]);
}

struct Rasterizer : EngineTest {
    const Stage stage{32, 16};

    // Leaves the indices empty, so that the order of the corners alone makes the faces.
    Mesh polygon(std::initializer_list<std::pair<double, double>> corners, uint32_t color = Blue) const {
        Mesh mesh{{}, {}, PrimitiveType::Polygon};
        for (const auto& [x, y] : corners) mesh.vertices.push_back(stage.vertexAt(x, y, 0.5, color));
        return mesh;
    }

    // Keeps only the vertices of the mesh it is given; the texture index falls back to 0.
    Mesh indexed(Mesh mesh, std::vector<int32_t> indices,
                 PrimitiveType type = PrimitiveType::IndexedTriangles) const {
        return {std::move(mesh.vertices), std::move(indices), type};
    }

    Mesh triangle() const { return polygon({{10.5, 2}, {20, 8}, {4, 8}}); }

    // Taking the pixels also clears the form, so the next call does not see what this one drew.
    Words draw(const std::vector<Mesh>& meshes, const Literals& textures = {}) const {
        EXPECT_EQ(stage.run(stage.objectsOf(meshes), arrayOf(textures)), 0);
        return stage.takePixels();
    }
};
GORVEL_RUN_BOTH_WAYS(Rasterizer);

// ---- Work areas and objects

TEST_P(Rasterizer, StampingWritesEachHeaderAndRefusesAreasWithoutRoomForOneRecord) {
    // Room for a single record or entry in each area makes the size checks below exact to the
    // word.
    const Handle state = Stage{1, 1, {1, 1, 1, 1, 1}}.state;
    EXPECT_EQ(call("b3dInitializeRasterizerState", state), state);
    const auto at = [&state](size_t field) { return addressOf(state[field]); };
    // No record is in use yet: the capacity and the free count are both 1, while the high-water
    // mark and the head of the free list are 0.
    EXPECT_THAT(wordsIn(state[0], 0, 6), ElementsAre(0x46443341, at(0), 1, 0, 1, 0));
    EXPECT_THAT(wordsIn(state[1], 0, 6), ElementsAre(0x45443341, at(1), 1, 0, 1, 0));
    EXPECT_THAT(wordsIn(state[2], 0, 6), ElementsAre(0x41443341, at(2), 1, 0, 1, 0));
    // Two records of 11 words lie inside this header, at words 10 and 21 (bytes 40 and 84), and
    // the entries start behind them at word 32.
    EXPECT_THAT(wordsIn(state[3], 0, 10),
                ElementsAre(0x41455420, at(3), 0, 0, 1, 0, 0, 0, at(3) + 40, at(3) + 84));
    EXPECT_THAT(wordsIn(state[4], 0, 5), ElementsAre(0x45553342, at(4), 0, 0, 1));
    EXPECT_THAT(wordsIn(state[5], 0, 4), ElementsAre(0x46443342, at(5), 0, 0));

    for (size_t field = fieldNumber(Stage::Faces); field <= fieldNumber(Stage::FillList); ++field) {
        const Handle area = state[field];
        // The first is one word short; the second is long enough but made of bytes, not words.
        for (const Literal& unfit : {zeroWords(area.size() - 1), zeroBytes(1000)}) {
            state.set(field, unfit);
            EXPECT_EQ(call("b3dInitializeRasterizerState", state), failure) << field;
        }
        // The good area goes back, so that the next round has just one unfit area.
        state.set(field, area);
    }
    // A hundred words would do for each area here, so it is the state with only six fields that is
    // refused.
    EXPECT_EQ(call("b3dInitializeRasterizerState", arrayOf(Literals(6, zeroWords(100)))), failure);
}

TEST_P(Rasterizer, AnObjectHoldsItsProjectedVerticesAndTheirBounds) {
    // A w of 2 doubles the raster position, and the projection must divide it out again: the
    // vertex still lands on 20, 8, with 0.5, the reciprocal of w, as its fourth component.
    const Mesh mesh{{stage.vertexAt(20, 8, 0.25, Blue, 2), stage.vertexAt(-1.5, 9.5, 0.75, Blue),
                     stage.vertexAt(10.5, 2, 0.5, Blue)},
                    {},
                    PrimitiveType::Polygon,
                    7};
    const Handle object = stage.objectOf(mesh);
    const uint32_t at = addressOf(object);
    // The bounds are rounded down to whole pixels: -1.5 becomes -2 and 9.5 becomes 9. The faces
    // start after 84 bytes of header and four vertices of 64 bytes, the dummy among them.
    EXPECT_THAT(
        wordsIn(object, 0, 21),
        ElementsAre(0x4F443342, at, 0, 0, 0, 0x100, 7, 0, -2, 20, 2, 9, std::bit_cast<uint32_t>(0.25F),
                    std::bit_cast<uint32_t>(0.75F), 0, 0, 0, 1, at + 84 + 4 * 64, 4, at + 84));
    // Window places are held in units of 1/4096 pixel. The dummy is vertex 0 and stands at
    // INT32_MAX both ways.
    const std::vector<Vertex> dummyAndFirst{
        {{}, {}, 0, 0, {}, 0, 0, INT32_MAX, INT32_MAX},
        {{}, {}, 0, 0, {20, 8, 0.25F, 0.5F}, Blue, 0, 20 * 4096, 8 * 4096}};
    EXPECT_EQ(wordsIn(object, 21, 32), wordsOf(dummyAndFirst).elements<uint32_t>());
    // The vertices of a face run from the top down: vertex 3 is at y 2, vertex 1 at 8 and vertex 2
    // at 9.5.
    EXPECT_THAT(facesOf(object), ElementsAre(3, 1, 2));
}

TEST_P(Rasterizer, FacesAreSortedByTheirTopVertexWithInvalidOnesLast) {
    // The polygon becomes a fan round vertex 1. Vertices 1 and 2 share a line, so the smaller x
    // puts 1 first.
    const Mesh points = polygon({{1, 1}, {2, 1}, {1, 2}, {1, 3}, {0, 4}});
    EXPECT_THAT(facesOf(stage.objectOf(points)), ElementsAre(1, 2, 3, 1, 3, 4, 1, 4, 5));
    // The quad 2, 3, 4, 1 gives two triangles, and the fifth index is left over. The triangle with
    // vertex 1 comes first, since x decides between tops on the same line.
    EXPECT_THAT(facesOf(stage.objectOf(indexed(points, {2, 3, 4, 1, 5}, PrimitiveType::IndexedQuads))),
                ElementsAre(1, 2, 4, 2, 3, 4));
    // The face 1, 0, 2 names the dummy, which makes it invalid. It goes to the end with its
    // vertices in the order given, while those of the valid faces are sorted.
    const Handle object = stage.objectOf(indexed(points, {1, 0, 2, 4, 3, 2, 5, 4, 3, 5, 1, 4}));
    EXPECT_THAT(facesOf(object), ElementsAre(1, 4, 5, 2, 3, 4, 3, 4, 5, 1, 0, 2));
    EXPECT_THAT(wordsIn(object, InvalidFaceCount - 1, 2), ElementsAre(1, 1));
}

TEST_P(Rasterizer, BuildingRefusesBadArguments) {
    const Literal indices = std::vector{1, 2, 3, 4, 5, 0, 1};
    const auto good = [&](int type, size_t bytes) {
        return Literals{zeroWords(bytes / 4), type, blankVertices(5), 5, indices, 7, stage.viewport(), 0};
    };
    // Five vertices and the dummy take 84 + 6 * 64 = 468 bytes. A polygon of five corners adds
    // three faces of 12 bytes, which makes 504; seven indices give two triangles, or one quad
    // split in two, which makes 492. One word less must fail.
    for (const auto& [type, bytes] : {std::pair{3, 504}, {5, 492}, {6, 492}})
        expectRefusals("b3dInitPrimitiveObject", good(type, bytes), {{0, zeroWords(bytes / 4 - 1)}});
    // Each pair is the position of an argument and the value that spoils it. The vertex counts 4
    // and 6 both fail because the buffer holds exactly five.
    expectRefusals("b3dInitPrimitiveObject", good(5, 2000),
                   {{0, zeroBytes(2000)},
                    {1, 1},
                    {1, 2},
                    {1, 4},
                    {1, 7},
                    {3, 4},
                    {3, 6},
                    {5, -1},
                    {5, 8},
                    {6, nil},
                    {6, arrayOf({pointOf(0, 0), arrayOf({1, 1})})},
                    {6, arrayOf({pointOf(0, 0.5), pointOf(1, 1)})},
                    {7, nil}});
    // The array that receives the object may be neither its vertices nor its indices, not even
    // when the index count is 0.
    const Handle own = make(blankVertices(20));
    expectRefusals("b3dInitPrimitiveObject",
                   {own, 3, blankVertices(2), 2, zeroWords(0), 0, stage.viewport(), 0},
                   {{2, own}, {3, 0}, {3, 1}, {4, own}});
}

// ---- Runs

TEST_P(Rasterizer, ATriangleCoversItsLinesBetweenItsEdges) {
    // The second polygon lies between y 12 and 12.75, so it reaches no further line and leaves no
    // pixel.
    const Words pixels = draw({triangle(), polygon({{0, 12}, {30, 12.25}, {9, 12.75}})});
    std::vector<std::string> picture(stage.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        picture[i / stage.width] += pixels[i] == 0 ? '.' : pixels[i] == Blue ? '#' : '?';
    std::vector expected(stage.height, std::string(stage.width, '.'));
    expected[3] = "..........##....................";
    expected[4] = ".........####...................";
    expected[5] = "........#######.................";
    expected[6] = ".......#########................";
    expected[7] = "......############..............";
    EXPECT_EQ(picture, expected);
}

TEST_P(Rasterizer, NeighboursShareTheirEdgeAndAFinishedRunReturnsEveryRecord) {
    // The two faces need the left side, the right side and one shared diagonal, so three edge
    // records are enough; the level sides add none. Attributes come to three for each face.
    draw({polygon({{2, 2}, {20, 2}, {20, 9}, {2, 9}})});
    const std::pair<Stage::Field, uint32_t> used[] = {
        {Stage::Faces, 2}, {Stage::Edges, 3}, {Stage::Attributes, 6}};
    for (const auto& [field, count] : used) {
        const auto header = stage.state[field].body<uint32_t>();
        // The mark outlasts the run and tells how many records it needed, although all of them
        // have been returned by now.
        EXPECT_EQ(header[HighWaterMark], count);
        EXPECT_EQ(header[FreeCount], header[Capacity]);
    }
}

TEST_P(Rasterizer, InvalidFacesAndObjectsTakeNoOthersWithThem) {
    const Mesh faceless = indexed(polygon({{0, 0}, {9, 9}}), {1, 2, 0});
    const Mesh partly = indexed(polygon({{10.5, 2}, {20, 8}, {4, 8}, {1, 1}}), {4, 0, 2, 1, 2, 3});
    const Handle first = stage.objectOf(faceless);
    const Handle second = stage.objectOf(partly);
    const Handle objects = make(arrayOf({second, first}));
    const Words expected = draw({triangle()});
    // A run sorts the caller's array by the objects' top lines: it goes in as second, first and
    // comes out the other way round. The next run starts from the sorted array and must draw the
    // same.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(stage.run(objects), 0);
        EXPECT_EQ(stage.takePixels(), expected);
        EXPECT_TRUE(objects[0] == first && objects[1] == second);
    }
}

TEST_P(Rasterizer, ARunThatFindsNoMemoryForItsObjectsFailsAndDrawsNothing) {
    // As many as the table holds, so that their memory comes to more than any request of the test's own.
    const std::vector<Mesh> meshes(Stage::MostObjects, triangle());
    // The operands are made beforehand, so that the call under the memory limit need not build
    // them.
    const Literals operands{nil, stage.state, stage.objectsOf(meshes), make(arrayOf({}))};
    const Words drawn = draw(meshes);
    const auto start = [&] { return Machine::callInWith("Gorvel3D", "b3dStartRasterizer", operands); };
    // The limit is one byte below the size of one span for each of the 16 objects.
    EXPECT_TRUE(failsForWantOfMemory(Stage::MostObjects * sizeof(std::span<uint32_t>) - 1, start));
    EXPECT_THAT(stage.takePixels(), Each(0));
    // The same operands work once there is memory, so the failed run left nothing in the areas
    // that stops a later one.
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(stage.takePixels(), drawn);
}

TEST_P(Rasterizer, TheKindsOfAnObjectAndTheTexturesOfThisRunChooseTheDrawer) {
    // The triangle is larger than the form and covers every pixel of it.
    Mesh mesh = polygon({{-9, -9}, {99, -9}, {-9, 99}}, White);
    // Textures count from 1, so this is the second one in the array.
    mesh.textureIndex = 2;
    const Handle objects = stage.objectsOf({mesh});
    const auto drawWith = [&](const Literals& textures) {
        EXPECT_EQ(stage.run(objects, arrayOf(textures)), 0);
        return stage.takePixels();
    };
    const Literal other = Texture{256, 3, Words(256 * 3)}.form();
    // The result is opaque although the texel's own alpha is 0.
    EXPECT_THAT(drawWith({other, Texture{1, 1, {0x00FF8000}}.form()}), Each(0xFFEF7800));
    // A side that is a power of two gets a mask and a shift: 256 gives 255 and 8. The height of 3
    // is not one, so its two words stay 0.
    EXPECT_THAT(wordsIn(stage.state[Stage::TextureRecords], 0, 10),
                ElementsAre(256, 3, 32, 256, 255, 8, 0, 0, 0, 0));
    // With one texture there is no second, so the object is drawn in its plain colour; the second
    // texture of the run before must not linger.
    EXPECT_THAT(drawWith({other}), Each(White));
    objects[0].body<uint32_t>()[Flags] |= 0x200;
    EXPECT_THAT(drawWith({other}), Each(0));
}

TEST_P(Rasterizer, EachAreaThatIsTooSmallHasItsCode) {
    const Handle objects = stage.objectsOf({triangle(), polygon({{25, 5}, {31, 12}, {22, 12}})});
    const std::tuple<Room, int, int> cases[] = {
        {{.faces = 1}, 0x10002, 5},       {{.edges = 3}, 0x10001, 5},      {{.addedEdges = 1}, 0x10005, 2},
        {{.activeEdges = 3}, 0x20004, 5}, {{.attributes = 5}, 0x40003, 6}, {{2, 4, 6, 4, 2}, 0, 0}};
    for (const auto& [room, code, line] : cases) {
        const Stage small{32, 16, room};
        EXPECT_EQ(small.run(objects), code);
        const auto table = small.state[Stage::ActiveEdges].body<uint32_t>();
        EXPECT_EQ(table[StoppedAtLine], static_cast<uint32_t>(line));
        // Entries start at word 32, so words 34 and 35 are entries 2 and 3, the two edges of the
        // second face. The index has already moved past both.
        if (code == 0x40003) {
            EXPECT_THAT((Words{table[StoppedAtIndex], table[StoppedLeftEdge], table[StoppedRightEdge]}),
                        ElementsAre(4, table[34], table[35]));
        }
        const Words pixels = small.takePixels();
        for (int y = 3; y < 8; ++y) EXPECT_EQ(pixels[y * 32 + 10], code == 0 || y < line ? Blue : 0) << code;
    }
}

TEST_P(Rasterizer, AFaceThatGoesOnAlongANewEdgeNeedsRoomToo) {
    const Handle objects =
        stage.objectsOf({polygon({{2, 0}, {6, 8}, {0, 12}}), polygon({{12, 1}, {16, 8}, {10, 12}}),
                         polygon({{22, 2}, {26, 8}, {20, 12}})});
    // Six edges are in use before the bend. One more record serves all three changes in turn, but
    // without it the first of them fails.
    EXPECT_EQ((Stage{32, 16, {.edges = 6}}.run(objects)), 0x10001);
    EXPECT_EQ((Stage{32, 16, {.addedEdges = 2}}.run(objects)), 0x10005);
    EXPECT_EQ((Stage{32, 16, {.edges = 7, .addedEdges = 3}}.run(objects)), 0);
}

TEST_P(Rasterizer, CorruptedAreasAndObjectsEndTheRunAtOnce) {
    const Handle objects = stage.objectsOf({triangle()});
    // A finished run leaves used and returned records behind, so the free lists spoilt below are
    // not empty.
    ASSERT_EQ(stage.run(objects), 0);
    // Spoils one word, expects -1, and then puts the whole array back, since a run may have
    // written to other words of it.
    const auto expectCorrupt = [&](const Handle& array, size_t word, uint32_t value) {
        const Words sound = array.elements<uint32_t>();
        array.body<uint32_t>()[word] = value;
        EXPECT_EQ(stage.run(objects), -1) << std::hex << sound[Magic] << std::dec << ", word " << word;
        std::ranges::copy(sound, array.body<uint32_t>().begin());
    };
    for (size_t field = fieldNumber(Stage::Faces); field <= fieldNumber(Stage::FillList); ++field)
        expectCorrupt(stage.state[field], Magic, 0);
    // 5001 is beyond the room of each of these areas, the largest of which has 3000 records.
    for (size_t field = fieldNumber(Stage::Faces); field <= fieldNumber(Stage::Attributes); ++field)
        for (const size_t word : {OwnAddress, Capacity, HighWaterMark, FreeCount, FirstFree})
            for (const uint32_t value : {5001U, 0xFFFFFFFF}) expectCorrupt(stage.state[field], word, value);
    // 1001 is one more than the active edges have room for, and more than the 500 of the added
    // ones.
    for (const Stage::Field field : {Stage::ActiveEdges, Stage::AddedEdges})
        for (const size_t word : {EntryCount, EntryCapacity}) expectCorrupt(stage.state[field], word, 1001);
    // The first record links to itself.
    expectCorrupt(stage.state[Stage::Faces], 7, stage.state[Stage::Faces].body<uint32_t>()[FirstFree]);

    constexpr size_t FirstFace = FirstVertex + 3 * 16;
    // Two counts overflow 32 bits when turned into bytes: 0x15555556 faces of 12 bytes wrap to 8,
    // and 1 << 26 vertices of 64 bytes wrap to 0. The last three entries make the face name the
    // dummy, a vertex one past the end, and vertex 1 twice.
    const std::pair<size_t, uint32_t> spoilt[] = {
        {MinY, INT32_MAX},      {InvalidFaceCount, 2}, {FaceCount, 0x15555556}, {VertexCount, 0},
        {VertexCount, 1 << 26}, {FirstFace, 0},        {FirstFace, 4},          {FirstFace + 2, 1}};
    for (const auto& [word, value] : spoilt) expectCorrupt(objects[0], word, value);
    EXPECT_EQ(stage.run(objects), 0);
}

TEST_P(Rasterizer, FacesThatCannotBeProjectedAreLeftOut) {
    const Words expected = draw({triangle()});
    // Both faces of the polygon have a wild corner. Fixed point with 12 fraction bits ends at
    // 524288, so -1e7 is out of range though finite, while the 5e5 below still fits.
    for (const double wild : {double{NAN}, double{INFINITY}, 1e20, -1e7})
        EXPECT_EQ(draw({polygon({{0, 0}, {wild, 5}, {3, 9}, {5, wild}}), triangle()}), expected) << wild;
    // As wide as fixed point can be.
    EXPECT_THAT(draw({polygon({{-5e5, -9}, {5e5, -8}, {0, 999}})}), Each(Blue));
}

TEST_P(Rasterizer, ARunRefusesWhatItCannotLoad) {
    const Handle object = stage.objectOf(triangle());
    // Makes a new state with one field replaced; the other fields are the stage's own areas.
    const auto stateWith = [this](Stage::Field field, const Literal& value) {
        Literals fields;
        for (size_t i = 0; i < stage.state.size(); ++i)
            fields.push_back(i == fieldNumber(field) ? value : Literal{stage.state[i]});
        return arrayOf(fields);
    };
    // Makes an array of one 3 by 2 texture with one field replaced. Field 4 is nil already, so
    // textureWith(4, nil) gives a good one.
    const auto textureWith = [](size_t field, const Literal& value) {
        Literals fields{zeroWords(6), 3, 2, 32, nil, true, false, 1};
        fields[field] = value;
        return arrayOf({arrayOf(fields)});
    };
    // Besides wrong kinds and sizes, one array may not play two parts: the span buffer may not be
    // the face area, nor the object table an object, nor the texture records the pixels drawn
    // into. No object may be listed twice. A texture's bits must fit its size exactly, so seven
    // words for 3 by 2 fail.
    expectRefusals("b3dStartRasterizer", {stage.state, arrayOf({object}), textureWith(4, nil)},
                   {{0, arrayOf(Literals(9, zeroWords(99)))},
                    {0, stateWith(Stage::Edges, nil)},
                    {0, stateWith(Stage::ObjectTable, nil)},
                    {0, stateWith(Stage::TextureRecords, 3)},
                    {0, stateWith(Stage::SpanBuffer, std::vector<float>(32))},
                    {0, stateWith(Stage::BitBlt, arrayOf({}))},
                    {0, stateWith(Stage::SpanBuffer, stage.state[Stage::Faces])},
                    {0, stateWith(Stage::ObjectTable, object)},
                    {0, stateWith(Stage::TextureRecords, stage.form[0])},
                    {1, nil},
                    {1, arrayOf({zeroWords(99)})},
                    {1, arrayOf({Words{0x4F443342}})},
                    {1, arrayOf({object, object})},
                    {2, nil},
                    {2, arrayOf({formOf(3, 2, 32)})},
                    {2, textureWith(0, zeroWords(7))},
                    {2, textureWith(0, std::vector<float>(6))},
                    {2, textureWith(1, 0)},
                    {2, textureWith(3, 16)},
                    {2, textureWith(5, nil)},
                    {2, textureWith(6, 0)},
                    {2, textureWith(7, 2)}});

    for (const Stage::Field optional : {Stage::TextureRecords, Stage::SpanBuffer, Stage::BitBlt})
        EXPECT_EQ(call3d("b3dStartRasterizer", stateWith(optional, nil), arrayOf({object}), arrayOf({})), 0);
    // Without objects the object table may be nil too, which was refused above for a run with one.
    EXPECT_EQ(call3d("b3dStartRasterizer", stateWith(Stage::ObjectTable, nil), arrayOf({}), arrayOf({})), 0);
}

TEST_P(Rasterizer, ARunRefusesABlitterThatWouldCountPixelsIntoAWorkArea) {
    enum { Rule = 3, ColorMap = 14, TallyRule = 33 };
    const Handle objects = stage.objectsOf({triangle()});
    const Handle bitBlt = stage.state[Stage::BitBlt];
    const Handle area = stage.state[Stage::FillList];
    // Under this rule BitBlt counts pixels into the colour map, so a work area used as the map
    // would be overwritten.
    bitBlt.set(Rule, TallyRule);
    // The area is either the map itself or the third element of an array, and it must be found in
    // both places.
    for (const Literal& map : {Literal{area}, arrayOf({nil, nil, area})}) {
        bitBlt.set(ColorMap, map);
        EXPECT_EQ(stage.run(objects), failure);
    }
    // The rule stays as it was; a map that is no work area is enough to let the run through.
    bitBlt.set(ColorMap, zeroWords(4));
    EXPECT_EQ(stage.run(objects), 0);
}

TEST_P(Rasterizer, TheBlitterIsFoundAgainAfterItHasGone) {
    const Words expected = draw({triangle()});
    // The next run must look the blitter up again, not call into the module that has been
    // unloaded.
    ASSERT_TRUE(unloadModule("BitBltPlugin"));
    EXPECT_EQ(draw({triangle()}), expected);

    // Although this call fails, the former blitter is no longer used, and the run after it fails
    // as well.
    EXPECT_EQ(call3d("primitiveSetBitBltPlugin", "NoSuchPlugin"), failure);
    EXPECT_EQ(stage.run(stage.objectsOf({triangle()})), failure);
    EXPECT_EQ(call3d("primitiveSetBitBltPlugin", "BitBltPlugin"), nil);
    EXPECT_EQ(draw({triangle()}), expected);
}

}  // namespace
}  // namespace gorvel::test
