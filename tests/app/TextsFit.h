// What a person sees of a window: every caption whole (a label, a button or
// a group title narrower than its text shows it cut) and every field at its
// natural height. For the window tests, in each language.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

inline std::string describeWidget(const QWidget* widget, const QString& text) {
    return widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ") \"" +
           text.toStdString() + "\"";
}

// The window's layouts must have run (show it first).
inline void ExpectTextsFit(const QWidget* window) {
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window) || child->size().isEmpty())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << describeWidget(label, label->text());
            EXPECT_GE(label->height(), label->fontMetrics().height()) << describeWidget(label, label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            if (button->text().isEmpty())
                continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << describeWidget(button, button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(child)) {
            EXPECT_GE(group->width(), group->minimumSizeHint().width())
                << describeWidget(group, group->title());
            EXPECT_GE(group->height(), group->minimumSizeHint().height())
                << describeWidget(group, group->title());
        } else if (qobject_cast<const QLineEdit*>(child) || qobject_cast<const QComboBox*>(child)) {
            EXPECT_GE(child->height(), child->sizeHint().height()) << describeWidget(child, QString());
        }
    }
}
