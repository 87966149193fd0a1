// make_sample <file>: writes the sample image.
#include <exception>
#include <iostream>

#include "samples/sample.h"

// Passes the one argument on as the path to save to; exits with 2 for a wrong argument count, 1
// for an exception.
int main(int count, char** arguments) {
    if (count != 2) {
        std::cerr << "usage: make_sample <file>\n";
        return 2;
    }
    try {
        gorvel::sample::saveSampleImage(arguments[1]);
    } catch (const std::exception& mistake) {
        std::cerr << "make_sample: " << mistake.what() << '\n';
        return 1;
    }
}
