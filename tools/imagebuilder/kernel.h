// The parts of the kernel, and the layouts that they agree on. For the builder's own use.
#pragma once

#include "tools/imagebuilder/image.h"

namespace gorvel::builder::kernel {

// Every image begins with these three objects.
enum FirstObjects { NilIndex, FalseIndex, TrueIndex };

enum ClassFields { SuperclassField, DictionaryField, FormatField, ThisClassField = 5, NameField };
constexpr uint32_t MetaclassFieldCount = ThisClassField + 1;
constexpr uint32_t ClassFieldCount = NameField + 1;

void defineMethods(Image& image);
void defineProcesses(Image& image, const KernelOptions& options);

}  // namespace gorvel::builder::kernel
