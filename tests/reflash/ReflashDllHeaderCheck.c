/* The public header compiles as C, and its records have their documented
   layout there too. */
#include "ReflashDll.h"

#include <stddef.h>

_Static_assert(offsetof(DeviceListEntry, serialNumber) == 6, "serial number at 6");
_Static_assert(offsetof(DeviceListEntry, modelName) == 771, "model name at 771");
_Static_assert(offsetof(SerialPortEntry, friendlyName) == 256, "friendly name at 256");

/* The progress callback type as a C host writes one. */
static void REFLASH_CALL OnProgress(void* user, uint8_t percent, uint8_t step, double timeLeft) {
    (void)user;
    (void)percent;
    (void)step;
    (void)timeLeft;
}

ProgressCallback ReflashHeaderCheckCallback(void);
ProgressCallback ReflashHeaderCheckCallback(void) {
    return OnProgress;
}
