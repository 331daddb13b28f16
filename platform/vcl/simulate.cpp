/*
 * Builds Qt key and mouse events and sends them to the widget that would get them from the
 * operator. Both functions use sendEvent, which returns once the event is handled, so a caller can
 * check the outcome at once.
 */
#include "vcl/simulate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "vcl/controls.h"

void SimulateKey(TForm& form, int key) {
    QWidget* target = form.Widget()->focusWidget();
    if (!target) target = form.Widget();
    Qt::Key k;
    QString text;
    switch (key) {
        case 13: k = Qt::Key_Return; text = "\r"; break;
        case 27: k = Qt::Key_Escape; text = QString(QChar(27)); break;
        case 9: k = Qt::Key_Tab; text = "\t"; break;
        case 32: k = Qt::Key_Space; text = " "; break;
        default:
            text = QString(QChar(key));
            // Qt names a letter key by its upper-case code: for "a" the key is that of "A", while
            // the text stays "a".
            k = static_cast<Qt::Key>(text.toUpper()[0].unicode());
            break;
    }
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void SimulateDblClick(TControl& control, int x, int y) {
    QWidget* base = control.Widget();
    if (auto* w = dynamic_cast<TWinControl*>(&control)) base = w->ClientWidget();
    QPoint at(x, y);
    // childAt gives null where no child lies under the point; the base is then the target.
    QWidget* target = base->childAt(at);
    if (!target) target = base;
    QPointF local = target->mapFrom(base, at);
    QPointF global = base->mapToGlobal(at);
    QPointF scene = target->window()->mapFromGlobal(global.toPoint());
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, scene, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    // Qt delivers the second press as MouseButtonDblClick. The buttons are those held after the
    // event, hence none on a release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}
