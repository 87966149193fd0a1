// Choosing the printer that the image's bitmaps go to.
#pragma once

namespace gorvel::host {

void setupDefaultPrinter();
void showPrinterSetup();

}  // namespace gorvel::host
