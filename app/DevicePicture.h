// Where the picture of a device model lies: images/<product name>.bmp next
// to the program, or images/generic.bmp when the model has none.
#pragma once

#include <QString>

QString DevicePicturePath(const QString& productName);
