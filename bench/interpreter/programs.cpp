/*
 * Defines the benchmark programs as functions that write methods into an Image, each giving nil a
 * `run` that answers one integer. The C++ lambdas run while the image is being built, so a C++
 * loop or constant is settled then, whereas forRange, ifTrue and whileTrue become loops and
 * branches of the program itself. The spans at the end pair each function with its name, and they
 * lie over static arrays, so callers may keep references to the entries.
 */
#include "bench/interpreter/programs.h"

namespace gorvel::bench {
namespace {

using namespace builder;

void defineRun(Image& image, const Body& body) { image.define("UndefinedObject", "run", body); }

// ---- Recursive sends

void fibonacci(Image& image) {
    image.define("Integer", "fibonacci", [](Expr n) {
        ifTrue(n < 2, [&] { answer(n); });
        answer((n - 1).send("fibonacci") + (n - 2).send("fibonacci"));
    });
    // The answer is 3,524,578, and reaching it takes 11,405,773 sends of fibonacci, this one
    // included.
    defineRun(image, [] { return Expr{33}.send("fibonacci"); });
}

void takeuchi(Image& image) {
    image.define("Integer", "tak:with:", [](Expr x, Expr y, Expr z) {
        // This is a C++ shorthand that writes out a send each time it is used. The method
        // therefore holds four sends, of which the outer one takes the answers of the other three.
        const auto tak = [](Expr a, Expr b, Expr c) { return a.send("tak:with:", b, c); };
        ifTrue(y >= x, [&] { answer(z); });
        answer(tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)));
    });
    defineRun(image, [] { return Expr{28}.send("tak:with:", 19, 10); });
}

// ---- Array loops

void sieve(Image& image) {
    defineRun(image, [] {
        static constexpr int Size = 8190;
        const Variable flags = newObject("Array", Size);
        Variable count = 0;
        forRange(1, 400, [&](Expr) {
            count = 0;
            // The last round left the composites false, so the flags must all be set again. An
            // index stands for the number itself.
            forRange(1, Size, [&](Expr i) { flags.atPut(i, true); });
            forRange(2, Size, [&](Expr i) {
                ifTrue(flags.at(i), [&] {
                    Variable k = i + i;
                    // Crossing out starts at twice i, so i itself stays marked. For i above 4095
                    // the loop does not run at all. Each round counts the 1027 primes up to 8190.
                    whileTrue(k <= Size, [&] {
                        flags.atPut(k, false);
                        k += i;
                    });
                    count += 1;
                });
            });
        });
        answer(count);
    });
}

void matrixProduct(Image& image) {
    static constexpr int Size = 100;
    image.define("UndefinedObject", "newMatrix", [] {
        const Variable matrix = newObject("Array", Size);
        forRange(1, Size, [&](Expr i) {
            const Variable row = newObject("Array", Size);
            forRange(1, Size, [&](Expr j) { row.atPut(j, (i + j) % 10); });
            matrix.atPut(i, row);
        });
        answer(matrix);
    });
    image.define("UndefinedObject", "multiply", [](Expr self) {
        const Variable a = self.send("newMatrix");
        const Variable b = self.send("newMatrix");
        // The contents do not matter here, since every element is overwritten below. It merely
        // provides the rows.
        const Variable product = self.send("newMatrix");
        forRange(1, Size, [&](Expr i) {
            const Variable row = a.at(i);
            forRange(1, Size, [&](Expr j) {
                Variable sum = 0;
                // The row of a is fetched once outside, while b is indexed twice for each k. The
                // last element comes to 2850, ten times the sum of the squares from 0 to 9, so ten
                // products give 28,500.
                forRange(1, Size, [&](Expr k) { sum += row.at(k) * b.at(k).at(j); });
                product.at(i).atPut(j, sum);
            });
        });
        answer(product.at(Size).at(Size));
    });
    defineRun(image, [](Expr self) {
        Variable total = 0;
        forRange(1, 10, [&](Expr) { total += self.send("multiply"); });
        answer(total);
    });
}

// ---- Allocation

void binaryTrees(Image& image) {
    enum { Left, Right };
    image.defineClass("Tree", Shape::fixed(2));
    image.define("Integer", "tree", [](Expr depth) {
        const Variable tree = newObject("Tree");
        ifTrue(depth > 0, [&] {
            tree.setField(Left, (depth - 1).send("tree"));
            tree.setField(Right, (depth - 1).send("tree"));
        });
        answer(tree);
    });
    image.define("Tree", "count", [](Expr self) {
        // Both fields are set together or not at all, so testing one is enough to know a leaf.
        ifTrue(self.field(Left).isNil(), [] { answer(1); });
        answer(1 + self.field(Left).send("count") + self.field(Right).send("count"));
    });
    defineRun(image, [] {
        // This tree of 131,071 nodes is counted only at the end, so it has to survive all the
        // short-lived ones.
        const Variable longLived = Expr{16}.send("tree");
        Variable count = 0;
        // This C++ loop writes three loops into the method, each making about half a million
        // nodes: 16,384 trees of 31 nodes, 512 of 1023, and 16 of 32,767.
        for (const int depth : {4, 9, 14})
            forRange(1, 1 << (18 - depth), [&](Expr) { count += Expr{depth}.send("tree").send("count"); });
        answer(count + longLived.send("count"));
    });
}

// ---- Closures

void closureCalls(Image& image) {
    image.define("Integer", "counter", [](Expr start) {
        Variable total = start;
        // The block changes `total` after `counter` has returned, so the variable must outlive the
        // send that made it. Each send has a variable of its own.
        answer(block([&](Expr step) {
            total += step;
            answer(total);
        }));
    });
    defineRun(image, [] {
        Variable sum = 0;
        forRange(1, 200'000, [&](Expr i) {
            const Variable counter = i.send("counter");
            forRange(1, 40, [&](Expr step) { counter(step); });
            // A step of 0 reads the total without changing it: i + 820, as 1 to 40 add up to 820.
            // The remainder keeps the sum small over 200,000 rounds.
            sum = (sum + counter(0)) % 1'000'003;
        });
        answer(sum);
    });
}

// ---- Boxed Floats

void mandelbrot(Image& image) {
    defineRun(image, [] {
        static constexpr int Size = 400;
        Variable steps = 0;
        forRange(0, Size - 1, [&](Expr row) {
            forRange(0, Size - 1, [&](Expr column) {
                const Variable cx = 2.0 * column / Size - 1.5;
                const Variable cy = 2.0 * row / Size - 1.0;
                Variable x = 0.0;
                Variable y = 0.0;
                Variable count = 0;
                whileTrue(count < 50 && x * x + y * y <= 4.0, [&] {
                    // The new x is held back, because the next line still needs the old one.
                    const Variable nextX = x * x - y * y + cx;
                    y = 2.0 * x * y + cy;
                    x = nextX;
                    count += 1;
                });
                // With at most 50 steps for each of 160,000 points, the sum cannot pass 8,000,000.
                // Both sides can thus compare an integer rather than Floats.
                steps += count;
            });
        });
        answer(steps);
    });
}

}  // namespace

std::span<const Program> integerPrograms() {
    static constexpr Program programs[] = {
        {"fibonacci", fibonacci},         {"takeuchi", takeuchi},       {"sieve", sieve},
        {"matrixProduct", matrixProduct}, {"binaryTrees", binaryTrees}, {"closureCalls", closureCalls},
    };
    return programs;
}

std::span<const Program> floatPrograms() {
    static constexpr Program programs[] = {{"mandelbrot", mandelbrot}};
    return programs;
}

}  // namespace gorvel::bench
