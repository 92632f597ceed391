#pragma once
// Picking an entry of a combo box as a person does: open the list from its
// arrow (an editable list from the right end), then click the entry.
#include "support/TestWait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace TestSupport {

inline void pickWithMouse(QComboBox* list, const QString& text, Qt::MatchFlags match = Qt::MatchExactly)
{
    const int index = list->findText(text, match);
    ASSERT_GE(index, 0) << text.toStdString();
    const QPoint arrow = list->isEditable() ? QPoint(list->width() - 6, list->height() / 2) : list->rect().center();
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, arrow);
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(waitUntil([view] { return view->isVisible(); }, 30000));
    // The open list takes no release that comes as quickly as a double click.
    pumpEvents(QApplication::doubleClickInterval() + 100);
    // On a slow machine the open list can still be placing itself when the
    // first click comes; a person clicks the entry again.
    for (int attempt = 0; attempt < 5 && view->window()->isVisible(); ++attempt) {
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        waitUntil([view] { return !view->window()->isVisible(); }, 6000);
    }
    ASSERT_FALSE(view->window()->isVisible());
    pumpEvents(0);
}

} // namespace TestSupport
