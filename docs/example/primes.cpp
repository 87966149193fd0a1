// primes <image file>: makes an image that counts the primes below a number and writes what it found to a
// file. The image takes two words on its command line: the file's name and the number.
// docs/writing-an-image.md goes through it.
#include <exception>
#include <iostream>

#include "tools/imagebuilder/image.h"

using namespace gorvel::builder;

namespace {

// The machine's own services ignore their receiver.
Expr machine() { return nil; }

// A word that follows the image's name on the command line, from 1; an empty String past the last.
Expr argument(int number) { return machine().send("attribute:", number + 1); }

// A failure of the module stops the program, with a stack that shows where.
Expr files(std::string_view function, const auto&... arguments) {
    return named("FilePlugin", function, nil, arguments...).orStop();
}

// The kernel has no text for numbers, nor numbers from text: these are small enough to write.
void defineText(Image& image) {
    image.define("String", "asString", [](Expr self) { return self; });
    image.define("Integer", "asString", [](Expr self) {
        ifTrue(self < 0, [&] { answer(Expr{"-"}.send(",", (-self).send("asString"))); });
        const Variable digit = Expr{"0123456789"}.send("copyFrom:to:", self % 10 + 1, self % 10 + 1);
        ifTrue(self < 10, [&] { answer(digit); });
        answer(self.div(10).send("asString").send(",", digit));
    });
    image.define("String", "asInteger", [](Expr self) {
        Variable value = 0;
        forRange(1, self.size(), [&](Expr index) {
            const Variable digit = self.at(index).send("value") - int{'0'};
            ifTrue(digit < 0 || digit > 9, [&] { stop(self); });
            value = value * 10 + digit;
        });
        return value;
    });
}

// The parts, each a String or an Integer, as one String.
Expr textOf(const std::vector<Expr>& parts) {
    Variable text = "";
    for (const Expr& part : parts) text = text.send(",", part.send("asString"));
    return text;
}

// The sieve of Eratosthenes: element n of the ByteArray is 1 once n is known to have a divisor.
void countPrimes(const Expr& limit, Variable& count, Variable& largest) {
    const Variable hasDivisor = newObject("ByteArray", limit);
    forRange(2, limit - 1, [&](Expr number) {
        ifTrue(hasDivisor.at(number) == 0, [&] {
            count += 1;
            largest = number;
            Variable multiple = number + number;
            whileTrue(multiple < limit, [&] {
                hasDivisor.atPut(multiple, 1);
                multiple += number;
            });
        });
    });
}

void writeFile(const Expr& path, const Expr& text) {
    const Variable file = files("primitiveFileOpen", path, true);
    files("primitiveFileTruncate", file, 0);  // opening keeps what the file held
    files("primitiveFileWrite", file, text, 1, text.size());
    files("primitiveFileClose", file);
}

void defineMain(Image& image) {
    image.main([] {
        const Variable path = argument(1), limit = argument(2).send("asInteger");
        ifTrue(path.size() == 0 || limit < 3,
               [] { stop("usage: primes.image <result file> <number above 2>"); });
        Variable count = 0, largest = 0;
        countPrimes(limit, count, largest);
        writeFile(path, textOf({count, " primes are below ", limit, "; the largest is ", largest, ".\n"}));
        quit();
    });
}

}  // namespace

int main(int count, char** arguments) {
    if (count != 2) {
        std::cerr << "usage: primes <image file>\n";
        return 2;
    }
    try {
        Image image;
        defineText(image);
        defineMain(image);
        image.save(arguments[1]);
    } catch (const std::exception& mistake) {
        std::cerr << "primes: " << mistake.what() << '\n';
        return 1;
    }
}
