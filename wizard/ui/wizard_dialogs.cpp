/*
 * Builds the wizard's error box and About box and lays each out again for every showing. The
 * widgets are made once in the constructors; a later prepare call takes sizes and places from the
 * layout functions of the state code, and the caller then runs the box. The error box measures its
 * message with the same wrapping options it is painted with, so that the room reserved and the
 * text drawn agree. The About box reports a click on its link by a signal and leaves opening the
 * browser to whoever is connected.
 */
#include "wizard_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include "local_path.h"
#include "skin.h"

namespace wizard::ui {

namespace {

// A fixed-size box with a caption and only the close button.
void setFixedBoxFlags(QDialog* dialog) {
    // CustomizeWindowHint drops the default title-bar buttons, so only the hints listed here
    // remain. Setting window flags hides a visible widget, so this belongs in the constructors.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
}

// The label is a child of parent, which deletes it. Plain text format keeps characters such as <
// from being read as markup.
QLabel* whiteText(QWidget* parent, const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

}  // namespace

namespace {

// Shared by linesAt and paintEvent. Wrapping them differently would make the measured line count
// wrong for the text drawn.
QTextOption messageOption() {
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

MessageLines MessageLabel::linesAt(const QString& text, int width) const {
    QString laidOut = text;
    // QTextLayout does not break at a newline but does at a line separator; without the change a
    // message of two lines would be measured as running text.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    layout.setTextOption(messageOption());
    int count = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters this line takes, so it has to be set before the
        // next line is created.
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    // An empty message still counts as one line, so the layout never gets a height of zero lines.
    return {std::max(count, 1), QFontMetrics(font()).lineSpacing()};
}

// Takes the place of QLabel's own painting, so the label's alignment and word-wrap settings have
// no effect here; only its font, palette and contents rectangle count.
void MessageLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(contentsRect()), text(), messageOption());
}

ErrorBox::ErrorBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    // This caption lasts only until the first prepare, which sets kErrorBoxCaption.
    setWindowTitle(QString::fromLatin1(kErrorBoxBuiltCaption));
    setFixedBoxFlags(this);
    setFont(arialFont(12));

    m_message = new MessageLabel(this);
    m_message->setObjectName(QStringLiteral("Label1"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(arialFont(12));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_ok->setFixedSize(kErrorButtonWidth, kErrorButtonHeight);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Each step feeds the next: the screen limits the width, the fitted width decides the line count,
// and the line count decides the layout. Changing the order would size the box for other text than
// it shows.
void ErrorBox::prepare(const ErrorBoxRequest& request, const std::optional<QRect>& ownerFrame) {
    std::optional<PixelRect> owner;
    if (ownerFrame) {
        owner =
            PixelRect{ownerFrame->x(), ownerFrame->y(), ownerFrame->width(), ownerFrame->height()};
    }
    // The screen the box opens on: its owner's, or the primary one.
    const QScreen* screen = ownerFrame ? QGuiApplication::screenAt(ownerFrame->center()) : nullptr;
    // Reached without an owner, and also when the owner's centre lies on no screen.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Stays empty when there is no screen at all; the request then keeps its own width.
    std::optional<PixelRect> area;
    ErrorBoxRequest fitted = request;
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        area = PixelRect{available.x(), available.y(), available.width(), available.height()};
        fitted = fittedToWidth(request, available.width());
    }
    const QString text = fromLocalPath(fitted.text);
    const ErrorBoxLayout layout =
        errorBoxLayout(fitted, owner, kErrorButtonWidth, kErrorButtonHeight,
                       m_message->linesAt(text, fitted.messageWidth), area);
    setFixedSize(layout.box.width, layout.box.height);
    if (layout.placed) {
        move(layout.box.left, layout.box.top);
    } else if (!m_placedOnce) {
        if (screen != nullptr) {
            const QRect area = screen->availableGeometry();
            move(area.left() + (area.width() - layout.box.width) / 2,
                 area.top() + (area.height() - layout.box.height) / 2);
        }
    }
    // Set after either branch, so a box first placed by its owner is not centred on the screen
    // later but stays where it was.
    m_placedOnce = true;
    setWindowTitle(QString::fromLatin1(kErrorBoxCaption));
    m_message->setGeometry(toQRect(layout.message));
    m_message->setText(text);
    m_ok->move(layout.buttonLeft, layout.buttonTop);
    m_ok->setFocus();
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    setFixedBoxFlags(this);
    setFixedSize(kAboutWidth, kAboutHeight);

    // Made first because later siblings are stacked above earlier ones; the frame is made before
    // the icon for the same reason.
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("Image1"));
    m_background->setPixmap(skinPicture(QStringLiteral("about.png")));

    m_iconFrame = new ShapeWidget(Qt::white, Qt::black, 1, this);
    m_iconFrame->setObjectName(QStringLiteral("Shape1"));
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Image2"));
    m_icon->setPixmap(skinPicture(QStringLiteral("icon-32.png")));

    m_name = whiteText(this, QString::fromLatin1(kAboutName), arialFont(15, true), "Label1");
    m_version = whiteText(this, QString::fromLatin1(kAboutVersion), arialFont(15, true), "Label2");
    m_credit = whiteText(this, QString::fromLatin1(kAboutCredit), sansSerifFont(12), "Label3");

    const QString site = QString::fromStdString(siteAddressText());
    m_site = new QLabel(site, this);
    m_site->setObjectName(QStringLiteral("Label5"));
    m_site->setTextFormat(Qt::PlainText);
    m_site->setFont(arialFont(12, false, true));
    m_site->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_site->setToolTip(site);
    m_site->installEventFilter(this);
    setSiteColour(kLinkColour);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setFont(arialFont(12));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it places and reads every widget made above.
    prepare(FontMode::normal);
}

void AboutBox::prepare(FontMode fontMode) {
    // Stored before the place calls, which read it to choose their geometry.
    m_fontMode = fontMode;
    m_site->setCursor(handCursor());
    setFixedSize(kAboutWidth, kAboutHeight);
    place(m_background, AboutControl::background);
    place(m_icon, AboutControl::icon);
    // The icon's frame: 2 pixels larger than the icon on every side.
    m_iconFrame->setGeometry(m_icon->geometry().adjusted(-2, -2, 2, 2));
    place(m_name, AboutControl::name);
    place(m_version, AboutControl::version);
    place(m_credit, AboutControl::credit);
    place(m_site, AboutControl::site);
    place(m_ok, AboutControl::ok);
    m_ok->setFocus();
}

void AboutBox::place(QWidget* widget, AboutControl control) {
    QRect area = toQRect(aboutBoxGeometry(control, m_fontMode));
    // A text wider than its place in the substitute font grows about its centre instead of
    // being cut.
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        if (needed > area.width()) {
            // The result is one pixel wider than needed: for a place of 100 and a text of 107, the
            // left edge moves 4 out and the right edge 4, giving 108; for 106 they move 3 and 4,
            // giving 107.
            area.adjust(-(needed - area.width() + 1) / 2, 0, (needed - area.width()) / 2 + 1, 0);
        }
    }
    widget->setGeometry(area);
}

void AboutBox::setSiteColour(const QColor& colour) {
    QPalette palette = m_site->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_site->setPalette(palette);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_site) {
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        // The second press of a quick pair arrives as a double click instead of a press, so both
        // have to turn the link grey.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The link turns grey for any button.
            setSiteColour(kPressColour);
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the label that was pressed even when the pointer has left
            // it, so dragging off the link before letting go cancels the click.
            const bool clicked = mouse->button() == Qt::LeftButton &&
                                 m_site->rect().contains(mouse->position().toPoint());
            if (clicked) {
                // Connected slots run inside this call, so the link keeps its press colour until
                // they return.
                emit siteLinkClicked();
            }
            setSiteColour(kLinkColour);
            return true;
        }
        default:
            return QDialog::eventFilter(watched, event);
    }
}

}  // namespace wizard::ui
