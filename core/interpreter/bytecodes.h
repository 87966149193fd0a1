// The instruction set. The dispatch table, the depth scan and the assembler are all derived from this one
// table.
//
// S(n) is the stack slot n below the top, before the instruction. F(o, f) is field f of o, and M(n) field n
// of the running method, both counted from 1: M(4) is the first literal. A packed operand is n << 4 | f. A
// long distance is a high and a low byte, and every distance counts from the next instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// X(name, first code, number of codes, length, stack effect, operand that adds to the effect, flow)
//
// A row with several codes holds its operand in the code: k is the code less the row's first.
// clang-format off
#define GORVEL_BYTECODES(X)                                                                                     \
    X(Pop,                     0,  1, 1, -1,     None,        Next)                                             \
    X(PopMany,                 1,  1, 2,  0,     MinusLast,   Next)   /* n slots */                             \
    X(PushSlot,                2,  1, 2,  1,     None,        Next)   /* S(n - 1) */                            \
    X(PushNearSlot,            3, 16, 1,  1,     None,        Next)   /* S(k) */                                \
    X(StoreSlot,              19,  1, 2,  0,     None,        Next)   /* S(n) := S(0) */                        \
    X(StoreNearSlot,          20,  4, 1,  0,     None,        Next)   /* S(k + 1) := S(0) */                    \
    X(PopIntoSlot,            24,  1, 2, -1,     None,        Next)   /* S(n) := S(0) */                        \
    X(PopIntoNearSlot,        25,  8, 1, -1,     None,        Next)   /* S(k + 1) := S(0) */                    \
    X(PushField,              33,  1, 3,  1,     None,        Next)   /* F(S(n - 1), f) */                      \
    X(PushFirstField,         34,  1, 2,  1,     None,        Next)   /* F(S(n - 1), 1) */                      \
    X(PushFieldPacked,        35,  1, 2,  1,     None,        Next)   /* F(S(n - 1), f) */                      \
    X(StoreField,             36,  1, 3,  0,     None,        Next)   /* F(S(n), f) := S(0) */                  \
    X(StoreFieldPacked,       37,  1, 2,  0,     None,        Next)                                             \
    X(PopIntoField,           38,  1, 3, -1,     None,        Next)                                             \
    X(PopIntoFieldPacked,     39,  1, 2, -1,     None,        Next)                                             \
    X(PushInnerField,         40,  1, 4,  1,     None,        Next)   /* F(F(S(n - 1), f), g) */                \
    X(PushBoxed,              41,  1, 2,  1,     None,        Next)   /* F(F(S(n - 1), f), 1), packed */        \
    X(PushFieldOfCopied,      42,  1, 2,  1,     None,        Next)   /* F(F(S(n - 1), 2), f), packed */        \
    X(StoreInnerField,        43,  1, 4,  0,     None,        Next)   /* F(F(S(n), f), g) := S(0) */            \
    X(StoreBoxed,             44,  1, 2,  0,     None,        Next)   /* F(F(S(n), f), 1) := S(0), packed */    \
    X(PopIntoInnerField,      45,  1, 4, -1,     None,        Next)                                             \
    X(PopIntoBoxed,           46,  1, 2, -1,     None,        Next)                                             \
    X(PushNils,               47,  1, 2,  0,     PlusLast,    Next)                                             \
    X(PushTrue,               48,  1, 1,  1,     None,        Next)                                             \
    X(PushFalse,              49,  1, 1,  1,     None,        Next)                                             \
    X(PushNil,                50,  1, 1,  1,     None,        Next)                                             \
    X(PushTinyInteger,        51,  4, 1,  1,     None,        Next)   /* k - 1 */                               \
    X(PushByte,               55,  1, 2,  1,     None,        Next)                                             \
    X(PushLiteral,            56,  1, 2,  1,     None,        Next)   /* M(n) */                                \
    X(PushNearLiteral,        57, 18, 1,  1,     None,        Next)   /* M(k + 4) */                            \
    X(JumpBack,               75,  1, 2,  0,     None,        Leave)  /* the one jump that counts down */       \
    X(Jump,                   76,  1, 2,  0,     None,        Jump)                                             \
    X(JumpIfTrue,             77,  1, 2, -1,     None,        Branch)                                           \
    X(JumpIfFalse,            78,  1, 2, -1,     None,        Branch) /* a comparison fuses with this one */    \
    X(LongJumpBack,           79,  1, 3,  0,     None,        Leave)                                            \
    X(LongJump,               80,  1, 3,  0,     None,        Jump)                                             \
    X(LongJumpIfTrue,         81,  1, 3, -1,     None,        Branch)                                           \
    X(LongJumpIfFalse,        82,  1, 3, -1,     None,        Branch)                                           \
    X(PushFrameHandle,        83,  1, 2,  1,     None,        Next)   /* S(n) is the method slot */             \
    X(MakeBox,                84,  1, 1,  0,     None,        Next)                                             \
    X(MakeClosure,            85,  1, 2,  0,     MinusLast,   Next)   /* a method and n copied values */        \
    X(MakeClosure1,           86,  1, 1, -1,     None,        Next)                                             \
    X(MakeClosure2,           87,  1, 1, -2,     None,        Next)                                             \
    X(ReturnNonLocal,         88,  1, 1,  0,     None,        Leave)  /* S(1), from the home marked S(0) */     \
    X(ReturnReceiver,         89,  1, 2,  0,     None,        Leave)  /* S(n) is the method slot */             \
    X(ReturnReceiverAtLink,   90,  1, 1,  0,     None,        Leave)  /* S(0) is the method slot */             \
    X(ReturnTrue,             91,  1, 2,  0,     None,        Leave)  /* S(n) is the method slot */             \
    X(ReturnFalse,            92,  1, 2,  0,     None,        Leave)                                            \
    X(ReturnNil,              93,  1, 2,  0,     None,        Leave)                                            \
    X(ReturnTop,              94,  1, 2,  0,     None,        Leave)                                            \
    X(ReturnTopAtLink,        95,  1, 1,  0,     None,        Leave)  /* S(1) is the method slot */             \
    X(SendNear2,              96,  2, 1, -2,     None,        Next)   /* M(k + 4), with 2 arguments */          \
    X(SendNear1,              98, 12, 1, -1,     None,        Next)                                             \
    X(SendNear0,             110, 12, 1,  0,     None,        Next)                                             \
    X(Send0,                 122,  1, 2,  0,     None,        Next)   /* M(n), with no argument */              \
    X(Send1,                 123,  1, 2, -1,     None,        Next)                                             \
    X(Send2,                 124,  1, 2, -2,     None,        Next)                                             \
    X(Send3,                 125,  1, 2, -3,     None,        Next)                                             \
    X(Send4,                 126,  1, 2, -4,     None,        Next)                                             \
    X(Send,                  127,  1, 3,  0,     MinusLast,   Next)   /* M(n), with a arguments */              \
    X(SendSuper,             128,  1, 4,  0,     MinusLast,   Next)   /* M(s), above M(c), with a arguments */  \
    X(SendPopped,            129,  1, 2, -1,     MinusLast,   Next)   /* S(0), with a arguments */              \
    /* The special selectors: each tries its operation inline, if it has one, and else sends. */                \
    X(Special130,            130,  1, 1,  0,     None,        Next)                                             \
    X(Special131,            131,  1, 1, -1,     None,        Next)                                             \
    X(Add,                   132,  1, 1, -1,     None,        Next)                                             \
    X(Subtract,              133,  1, 1, -1,     None,        Next)                                             \
    X(Less,                  134,  1, 1, -1,     None,        Next)                                             \
    X(Greater,               135,  1, 1, -1,     None,        Next)                                             \
    X(LessOrEqual,           136,  1, 1, -1,     None,        Next)                                             \
    X(GreaterOrEqual,        137,  1, 1, -1,     None,        Next)                                             \
    X(Equal,                 138,  1, 1, -1,     None,        Next)                                             \
    X(NotEqual,              139,  1, 1, -1,     None,        Next)                                             \
    X(Multiply,              140,  1, 1, -1,     None,        Next)                                             \
    X(Divide,                141,  1, 1, -1,     None,        Next)                                             \
    X(Modulo,                142,  1, 1, -1,     None,        Next)                                             \
    X(MakePoint,             143,  1, 1, -1,     None,        Next)                                             \
    X(BitShift,              144,  1, 1, -1,     None,        Next)                                             \
    X(FloorDivide,           145,  1, 1, -1,     None,        Next)                                             \
    X(BitAnd,                146,  1, 1, -1,     None,        Next)                                             \
    X(BitOr,                 147,  1, 1, -1,     None,        Next)                                             \
    X(At,                    148,  1, 1, -1,     None,        Next)                                             \
    X(AtPut,                 149,  1, 1, -2,     None,        Next)                                             \
    X(Special150,            150,  1, 1,  0,     None,        Next)                                             \
    X(Special151,            151,  1, 1,  0,     None,        Next)                                             \
    X(Special152,            152,  1, 1, -1,     None,        Next)                                             \
    X(Special153,            153,  1, 1,  0,     None,        Next)                                             \
    X(Identical,             154,  1, 1, -1,     None,        Next)                                             \
    X(ClassOf,               155,  1, 1,  0,     None,        Next)                                             \
    X(Value0,                156,  1, 1,  0,     None,        Next)                                             \
    X(Value1,                157,  1, 1, -1,     None,        Next)                                             \
    X(Special158,            158,  1, 1, -1,     None,        Next)                                             \
    X(Special159,            159,  1, 1,  0,     None,        Next)                                             \
    X(Special160,            160,  1, 1, -1,     None,        Next)                                             \
    X(PointX,                161,  1, 1,  0,     None,        Next)                                             \
    X(PointY,                162,  1, 1,  0,     None,        Next)                                             \
    X(Special163,            163,  1, 1,  0,     None,        Next)                                             \
    X(Unknown,               164, 92, 1,  0,     None,        Next)
// clang-format on

namespace gorvel::core {

// The first code of each row.
enum class Bytecode : uint8_t {
#define X(name, first, ...) name = (first),
    GORVEL_BYTECODES(X)
#undef X
};

constexpr uint8_t codeOf(Bytecode bytecode) { return static_cast<uint8_t>(bytecode); }

constexpr Bytecode FirstSpecialBytecode = Bytecode::Special130;
constexpr int SpecialSelectorCount = codeOf(Bytecode::Unknown) - codeOf(FirstSpecialBytecode);

// How the last operand adds to an instruction's stack effect.
enum class OperandEffect : int8_t { None = 0, PlusLast = 1, MinusLast = -1 };

enum class Flow : uint8_t {
    Next,
    Jump,    // forward, always
    Branch,  // forward, or on to the next instruction
    Leave,   // backward, or out of the method
};

struct BytecodeInfo {
    Bytecode bytecode;
    uint8_t codeCount;
    uint8_t length;
    int8_t fixedEffect;
    OperandEffect operandEffect;
    Flow flow;

    // By how many slots the instruction makes the stack deeper.
    constexpr int stackEffect(uint8_t lastByte) const {
        return fixedEffect + static_cast<int>(operandEffect) * lastByte;
    }
};

inline constexpr std::array<BytecodeInfo, 256> bytecodeInfo = [] {
    std::array<BytecodeInfo, 256> table{};
    size_t code = 0;
#define X(name, first, count, length, effect, operand, flow) \
    while (code < (first) + (count))                         \
        table[code++] = {Bytecode::name, count, length, effect, OperandEffect::operand, Flow::flow};
    GORVEL_BYTECODES(X)
#undef X
    return table;
}();

}  // namespace gorvel::core
