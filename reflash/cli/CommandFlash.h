// reflash-cli flash: one whole firmware update through the exported
// functions of ReflashDll, in the order Vantrel's firmware window calls them.
#pragma once

int Flash(int argc, char** argv);
