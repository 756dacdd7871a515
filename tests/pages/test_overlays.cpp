// The toast and the busy overlay: placement, lifetime, and that while one shows, the page beneath
// takes no input, neither by mouse nor by keyboard (clicks and keys are delivered to the window,
// as the platform delivers them, not to the widget); and where the keyboard goes when an overlay
// shows.

#include "KzPageTest.h"
#include "globals.h"
#include "loadingdialog.h"
#include "modalchildguard.h"
#include "toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

enum class Overlay { Toast, Loading, LoadingTopHalf };
enum class Input { Click, Typing, Shortcut, SpaceOnButton, Tab };

// A window with a page that fills it: a button in the lower half, two edits and a Ctrl+S shortcut.
struct Fixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* page = new QWidget(window.get());
    QPushButton* button = new QPushButton("button", page);
    QLineEdit* edit = new QLineEdit(page);
    QLineEdit* edit2 = new QLineEdit(page);
    QShortcut* shortcut = new QShortcut(QKeySequence("Ctrl+S"), page);
    int clicks = 0;
    int shortcuts = 0;

    Fixture()
    {
        window->resize(400, 848);
        page->setGeometry(0, 0, 400, 848);
        button->setGeometry(100, 650, 200, 48);
        edit->setGeometry(50, 100, 300, 30);
        edit2->setGeometry(50, 150, 300, 30);
        QObject::connect(button, &QPushButton::clicked, [this]() { ++clicks; });
        QObject::connect(shortcut, &QShortcut::activated, [this]() { ++shortcuts; });
    }

    bool show()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    QWidget* open(Overlay overlay)
    {
        if (overlay == Overlay::Toast) {
            Toast::showTip("Device set modbus ok", page);
            return KzPageTest::latestToast(page);
        }
        auto* loading = new LoadingDialog(page);
        loading->setStyleSheet("background-color: rgba(0, 0, 0, 40%);");
        QRect area = page->rect();
        if (overlay == Overlay::LoadingTopHalf)
            area.setHeight(area.height() / 2); // leaves the button uncovered
        loading->setGeometry(area);
        loading->show();
        return loading;
    }

    void focusFor(Input input)
    {
        if (input == Input::SpaceOnButton)
            button->setFocus();
        else
            edit->setFocus();
    }

    void deliver(Input input)
    {
        QWindow* handle = window->windowHandle();
        switch (input) {
        case Input::Click:
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(window.get(), button->rect().center()));
            break;
        case Input::Typing:
            QTest::keyClick(handle, 'x');
            break;
        case Input::Shortcut:
            QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
            break;
        case Input::SpaceOnButton:
            QTest::keyClick(handle, Qt::Key_Space);
            break;
        case Input::Tab:
            QTest::keyClick(handle, Qt::Key_Tab);
            break;
        }
    }

    bool reached(Input input) const
    {
        switch (input) {
        case Input::Click:
        case Input::SpaceOnButton:
            return clicks > 0;
        case Input::Typing:
            return !edit->text().isEmpty();
        case Input::Shortcut:
            return shortcuts > 0;
        case Input::Tab:
            return window->focusWidget() == edit2;
        }
        return false;
    }

    void reset(Input input)
    {
        clicks = 0;
        shortcuts = 0;
        edit->clear();
        focusFor(input);
    }
};

void DeleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

Q_DECLARE_METATYPE(Overlay)
Q_DECLARE_METATYPE(Input)

class TestOverlays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void toastPlacement_data();
    void toastPlacement();
    void toastsStackAndCloseThemselves();
    void toastGoesWithItsParent();
    void overlayBlocksInput_data();
    void overlayBlocksInput();
    void nestedOverlays();
    void focusOnShow_data();
    void focusOnShow();
    void busyOverlay();
};

void TestOverlays::initTestCase()
{
    KzPageTest::init();
    QCOMPARE(windowWidth, 400);
    QCOMPARE(windowHeight, 848);
}

void TestOverlays::toastPlacement_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("labelPos");

    QTest::newRow("848 high") << 848 << "Device set modbus ok" << QPoint(50, 593);
    QTest::newRow("719 high") << 719 << "Device set modbus ok" << QPoint(50, 503);
    QTest::newRow("text wider than the label")
        << 848 << QString("Device set modbus error ").repeated(8) << QPoint(50, 593);
}

void TestOverlays::toastPlacement()
{
    QFETCH(int, height);
    QFETCH(QString, text);
    QFETCH(QPoint, labelPos);

    Fixture f;
    QVERIFY(f.show());
    windowHeight = height;
    Toast::showTip(text, f.page);
    windowHeight = 848;

    Toast* toast = KzPageTest::latestToast(f.page);
    QVERIFY(toast != nullptr);
    QCOMPARE(toast->objectName(), QString("ToastClass"));
    QCOMPARE(toast->geometry(), f.page->rect());
    QVERIFY(!toast->isWindow());
    QCOMPARE(KzPageTest::toastText(toast), text);
    const auto* label = toast->findChild<QLabel*>("label");
    QCOMPARE(label->geometry(), QRect(labelPos, QSize(300, 45)));
    QVERIFY(label->graphicsEffect() != nullptr);

    QPointer<Toast> closed = toast;
    KzPageTest::closeToasts(f.window.get());
    QVERIFY(closed.isNull());
}

void TestOverlays::toastsStackAndCloseThemselves()
{
    Fixture f;
    QVERIFY(f.show());
    QElapsedTimer clock;
    clock.start();
    Toast::showTip("first", f.page);
    Toast::showTip("second", f.page);

    const QList<Toast*> toasts = KzPageTest::liveToasts(f.page);
    QCOMPARE(toasts.size(), 2);
    QPointer<Toast> first = toasts[0];
    QPointer<Toast> second = toasts[1];
    QCOMPARE(KzPageTest::latestToastText(f.page), QString("second"));
    // Same place, the newest on top.
    const QPoint middle = first->findChild<QLabel*>("label")->geometry().center();
    QVERIFY(second->isAncestorOf(f.window->childAt(middle)));

    // Each closes after its second. The close timer is a coarse one, which may fire up to 5 % of
    // its interval (and a millisecond of rounding) early: 940 ms is sooner than the soonest. A
    // second of slack above the second still tells apart a toast that shows three times too long
    // (3 s).
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 10000);
    const qint64 closedMs = clock.elapsed();
    QVERIFY2(closedMs >= 940, qPrintable(QString("closed after %1 ms").arg(closedMs)));
    QVERIFY2(closedMs < 1000 + 1000, qPrintable(QString("closed after %1 ms").arg(closedMs)));
}

void TestOverlays::toastGoesWithItsParent()
{
    Fixture f;
    QVERIFY(f.show());
    f.edit->setFocus();
    auto* dialog = new QWidget(f.page);
    dialog->setGeometry(f.page->rect());
    dialog->show();
    Toast::showTip("Device not connected", dialog);
    QPointer<Toast> toast = KzPageTest::latestToast(dialog);
    QVERIFY(toast != nullptr);
    f.deliver(Input::Typing);
    QVERIFY(f.edit->text().isEmpty());

    delete dialog;
    QVERIFY(toast.isNull());
    // The input is free again, with the focus back where it was.
    QTRY_COMPARE(f.window->focusWidget(), static_cast<QWidget*>(f.edit));
    QVERIFY(ModalChildGuard::blockerFor(f.edit) == nullptr);
    f.deliver(Input::Typing);
    QCOMPARE(f.edit->text(), QString("x"));
}

void TestOverlays::overlayBlocksInput_data()
{
    QTest::addColumn<Overlay>("overlay");
    QTest::addColumn<Input>("input");

    const std::pair<const char*, Overlay> overlays[] = {
        {"toast", Overlay::Toast},
        {"busy overlay", Overlay::Loading},
        {"busy overlay over the top half", Overlay::LoadingTopHalf},
    };
    const std::pair<const char*, Input> inputs[] = {
        {"click on the button", Input::Click},
        {"typing into the focused edit", Input::Typing},
        {"Ctrl+S shortcut of the page", Input::Shortcut},
        {"space on the focused button", Input::SpaceOnButton},
        {"tab to the next edit", Input::Tab},
    };
    for (const auto& [overlayName, overlay] : overlays) {
        for (const auto& [inputName, input] : inputs)
            QTest::addRow("%s, %s", overlayName, inputName) << overlay << input;
    }
}

void TestOverlays::overlayBlocksInput()
{
    QFETCH(Overlay, overlay);
    QFETCH(Input, input);

    Fixture f;
    QVERIFY(f.show());

    // Without an overlay the input arrives.
    f.reset(input);
    f.deliver(input);
    QVERIFY(f.reached(input));

    f.reset(input);
    QPointer<QWidget> shown = f.open(overlay);
    QVERIFY(shown != nullptr);
    f.deliver(input);
    QVERIFY(!f.reached(input));
    QVERIFY(f.clicks == 0 && f.shortcuts == 0 && f.edit->text().isEmpty());
    QCOMPARE(ModalChildGuard::blockerFor(f.button), shown.data());

    // Closed (and so deleted), the overlay gives the input back, with the focus where it was.
    shown->close();
    DeleteClosed();
    QVERIFY(shown.isNull());
    QVERIFY(ModalChildGuard::blockerFor(f.button) == nullptr);
    f.clicks = 0;
    f.shortcuts = 0;
    f.deliver(input);
    QVERIFY(f.reached(input));
}

// A popup over a page over the window: only the newest takes input; closing it hands the input
// back to the page, and closing the page to the window.
void TestOverlays::nestedOverlays()
{
    Fixture f;
    QVERIFY(f.show());

    auto* page = new QWidget(f.page);
    page->setWindowModality(Qt::ApplicationModal);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setGeometry(0, 0, 400, 600); // the window's button stays uncovered
    auto* pageButton = new QPushButton("page", page);
    pageButton->setGeometry(100, 400, 200, 48);
    int pageClicks = 0;
    connect(pageButton, &QPushButton::clicked, [&pageClicks]() { ++pageClicks; });
    page->show();

    auto* popup = new QWidget(page);
    popup->setWindowModality(Qt::ApplicationModal);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setGeometry(0, 0, 400, 300); // the page's button stays uncovered
    auto* popupButton = new QPushButton("popup", popup);
    popupButton->setGeometry(100, 100, 200, 48);
    int popupClicks = 0;
    connect(popupButton, &QPushButton::clicked, [&popupClicks]() { ++popupClicks; });
    popup->show();

    QWindow* handle = f.window->windowHandle();
    const auto click = [&](QWidget* target) {
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                          target->mapTo(f.window.get(), target->rect().center()));
    };

    click(f.button);
    click(pageButton);
    click(popupButton);
    QCOMPARE(f.clicks, 0);
    QCOMPARE(pageClicks, 0);
    QCOMPARE(popupClicks, 1);

    popup->close();
    DeleteClosed();
    click(f.button);
    click(pageButton);
    QCOMPARE(f.clicks, 0);
    QCOMPARE(pageClicks, 1);

    page->close();
    DeleteClosed();
    click(f.button);
    QCOMPARE(f.clicks, 1);
}

void TestOverlays::focusOnShow_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("focused"); // object name of the widget that takes the keys; "" the overlay

    // The overlay holds a label, a disabled edit, then the edits "first" and "second".
    QTest::newRow("its first widget that takes Tab") << "plain" << "first";
    QTest::newRow("its focus proxy") << "proxy" << "second";
    QTest::newRow("a focus it set inside itself before showing") << "preset" << "second";
    // Nothing to type into: the overlay holds the focus, and the keys reach nothing behind it.
    QTest::newRow("no widget that takes the focus") << "labels only" << "";
}

// An overlay that shows takes the keyboard as an activated window would: typed keys land in the
// widget it gives the focus to, at once; closed, it hands the focus back.
void TestOverlays::focusOnShow()
{
    QFETCH(QString, overlay);
    QFETCH(QString, focused);

    Fixture f;
    QVERIFY(f.show());
    f.edit->setFocus();

    auto* shown = new QWidget(f.page);
    shown->setObjectName("overlay");
    shown->setWindowModality(Qt::ApplicationModal);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setGeometry(f.page->rect());
    auto* layout = new QVBoxLayout(shown);
    layout->addWidget(new QLabel("title", shown));
    if (overlay != "labels only") {
        auto* disabled = new QLineEdit(shown);
        disabled->setEnabled(false);
        auto* first = new QLineEdit(shown);
        first->setObjectName("first");
        auto* second = new QLineEdit(shown);
        second->setObjectName("second");
        layout->addWidget(disabled);
        layout->addWidget(first);
        layout->addWidget(second);
        if (overlay == "proxy")
            shown->setFocusProxy(second);
        else if (overlay == "preset")
            second->setFocus();
    }
    shown->show();

    QWidget* expected = focused.isEmpty() ? shown : shown->findChild<QWidget*>(focused);
    QVERIFY(expected != nullptr);
    QCOMPARE(f.window->focusWidget(), expected);
    QTest::keyClick(f.window->windowHandle(), 'x');
    for (QLineEdit* edit : shown->findChildren<QLineEdit*>())
        QCOMPARE(edit->text(), QString(edit == expected ? "x" : ""));
    QVERIFY(f.edit->text().isEmpty());

    shown->close();
    DeleteClosed();
    QCOMPARE(f.window->focusWidget(), static_cast<QWidget*>(f.edit));
}

void TestOverlays::busyOverlay()
{
    Fixture f;
    QVERIFY(f.show());
    QPointer<QWidget> overlay = f.open(Overlay::Loading);
    QCOMPARE(overlay->objectName(), QString("LoadingDialog"));

    const auto* label = overlay->findChild<QLabel*>("label");
    QVERIFY(label != nullptr);
    QCOMPARE(label->size(), QSize(100, 100));
    QMovie* movie = label->movie();
    QVERIFY(movie != nullptr);
    QCOMPARE(movie->fileName(), QString(":/img/loading.gif"));
    QCOMPARE(movie->state(), QMovie::Running);
    QVERIFY(movie->isValid());
    // In the middle of the area it covers, whatever its size.
    QTRY_VERIFY((label->geometry().center() - overlay->rect().center()).manhattanLength() <= 1);
    overlay->setGeometry(0, 0, 400, 300);
    QTRY_VERIFY((label->geometry().center() - overlay->rect().center()).manhattanLength() <= 1);

    overlay->close();
    DeleteClosed();
    QVERIFY(overlay.isNull());
}

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
