#include "FBootLoader.h"

#include <QLabel>
#include <QVBoxLayout>

TFormBootLoader::TFormBootLoader(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("BootLoader"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("BootLoader"), this));
}
