// The program's own pictures, drawn at run time: the 64 x 64 tool-bar icons,
// the start page's picture buttons and its background. Simple shapes in a
// few colours, so they stay clear at every size and need no artwork files.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class ToolbarPicture {
    Start,
    Communication,
    Search,
    Configure,
    Validate,
    Write,
    Batch,
    BootLoader,
    Options,
    About,
};

QPixmap DrawToolbarPicture(ToolbarPicture picture, int size);
// The picture at 64 x 64, with a greyed form for disabled buttons.
QIcon ToolbarIcon(ToolbarPicture picture);
// The start page's background: a soft gradient with a faint circuit motif.
QPixmap DrawStartBackground(QSize size);
