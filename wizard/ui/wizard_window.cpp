#include "wizard_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "preview_images.h"
#include "skin.h"
#include "sprite/io/file_io.h"
#include "wizard/compiler/bitmap.h"
#include "wizard/compiler/compiler.h"
#include "wizard/ui/state/frame_list.h"
#include "wizard_dialogs.h"

namespace wizard::ui {

namespace {

using C = Control;

QString fromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

const char* pictureOf(Control control) {
    switch (control) {
        case C::upperPanel:
            return "upper-panel.png";
        case C::lowerPanel:
            return "lower-panel.png";
        case C::normalChosenMark:
        case C::indexalphaChosenMark:
        case C::additiveChosenMark:
        case C::alphatestChosenMark:
            return "radio-on.png";
        case C::normalUnchosenMark:
        case C::indexalphaUnchosenMark:
        case C::additiveUnchosenMark:
        case C::alphatestUnchosenMark:
            return "radio-off.png";
        case C::previousPressed:
            return "play-previous-pressed.png";
        case C::stopPressed:
            return "play-stop-pressed.png";
        case C::playPressed:
            return "play-play-pressed.png";
        case C::nextFramePressed:
            return "play-next-pressed.png";
        case C::upPressed:
            return "arrow-up-pressed.png";
        case C::upArrow:
            return "arrow-up.png";
        case C::downPressed:
            return "arrow-down-pressed.png";
        case C::downArrow:
            return "arrow-down.png";
        case C::logo:
            return "logo.png";
        case C::previousButton:
            return "play-previous.png";
        case C::stopButton:
            return "play-stop.png";
        case C::playButton:
            return "play-play.png";
        case C::nextFrameButton:
            return "play-next.png";
        default:
            return nullptr;
    }
}

const char* hintOf(Control control) {
    switch (control) {
        case C::upArrow:
            return "Move a file up in the list.";
        case C::downArrow:
            return "Move a file down in the list.";
        case C::exitCross:
            return "Click to Exit the program.";
        case C::addLink:
            return "Add a file to the list.";
        case C::deleteCross:
            return "Delete a file from the list.";
        default:
            return nullptr;
    }
}

// The controls that show the pointing hand; the pressed looks, mode captions and radio marks
// keep the arrow.
constexpr Control kHandControls[] = {
    C::nextLink,   C::finishLink,     C::closeLink,   C::backLink,       C::exitCross,
    C::browseLink, C::addLink,        C::deleteCross, C::tutorialLink,   C::optionsLink,
    C::upArrow,    C::downArrow,      C::logo,        C::previousButton, C::stopButton,
    C::playButton, C::nextFrameButton};

QFont textFontOf(Control control) {
    switch (control) {
        case C::exitCross:
            return arialFont(21, true);
        case C::title:
            return arialFont(16, true);
        case C::progressDots:
            return sansSerifFont(12, true);
        case C::closeLink:
        case C::backLink:
        case C::finishLink:
        case C::nextLink:
        case C::browseLink:
        case C::tutorialLink:
        case C::optionsLink:
            return arialFont(12, false, true);
        case C::deleteCross:
            return arialFont(12, true);
        default:
            return arialFont(12);
    }
}

// Controls that act on a click without a press look of their own.
bool clickableWithoutLook(Control control) {
    switch (control) {
        case C::logo:
        case C::additiveCaption:
        case C::alphatestCaption:
        case C::indexalphaCaption:
        case C::normalCaption:
        case C::normalChosenMark:
        case C::normalUnchosenMark:
        case C::indexalphaChosenMark:
        case C::indexalphaUnchosenMark:
        case C::additiveUnchosenMark:
        case C::additiveChosenMark:
        case C::alphatestChosenMark:
        case C::alphatestUnchosenMark:
            return true;
        default:
            return false;
    }
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    // Unavailable text in the desktop's own grey-text colour.
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
    widget->setPalette(palette);
}

const char* kControlProperty = "wizardControl";

}  // namespace

WizardWindow::WizardWindow(WizardOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_state(initialWizardState()),
      m_services(options.services),
      m_folders(options.settingsFile) {
    if (m_services == nullptr) {
        m_ownServices = std::make_unique<QtPlatformServices>(this);
        m_services = m_ownServices.get();
    }
    setObjectName(QStringLiteral("SDIAppForm"));
    setWindowTitle(QString::fromLatin1(kProgramName));
    setWindowIcon(programIcon());
    setFont(arialFont(11));
    setFixedSize(kWindowWidth, kWindowHeight);
    buildControls();

    m_aboutBox = new AboutBox(this);
    m_errorBox = new ErrorBox(this);
    connect(m_aboutBox, &AboutBox::siteLinkClicked, this,
            [this] { openInBrowser(siteAddress(), m_aboutBox, m_aboutBox->fontMode()); });

    m_windowMenu = new QMenu(this);
    m_windowMenu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* exit = m_windowMenu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    m_logoMenuDelay.setSingleShot(true);
    m_logoMenuDelay.setInterval(QApplication::doubleClickInterval());
    connect(&m_logoMenuDelay, &QTimer::timeout, this, &WizardWindow::showLogoMenu);

    m_optionsMenu = new QMenu(this);
    m_optionsMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* heading = m_optionsMenu->addAction(QStringLiteral("--- Viewing Options ---"));
    heading->setObjectName(QStringLiteral("ViewingOptions1"));
    QAction* trans = m_optionsMenu->addAction(QStringLiteral("Alphatest Transparency"));
    trans->setObjectName(QStringLiteral("Trans"));
    trans->setCheckable(true);
    QMenu* rates = m_optionsMenu->addMenu(QStringLiteral("Frames/Second"));
    rates->menuAction()->setObjectName(QStringLiteral("FramesSecond1"));
    QAction* five = rates->addAction(QStringLiteral("5"));
    five->setObjectName(QStringLiteral("N51"));
    five->setCheckable(true);
    QAction* ten = rates->addAction(QStringLiteral("10"));
    ten->setObjectName(QStringLiteral("N101"));
    ten->setCheckable(true);

    for (QTimer* timer : {&m_plainTimer, &m_keyedTimer}) {
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this] {
            if (previewTick(m_state, static_cast<int>(m_framePictures.size()))) {
                drawCurrentFrame();
            }
        });
    }
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_applying) {
            m_state.selection = row;
        }
    });

    installEventFilter(this);
    applyState();
}

void PreviewCanvas::showImage(QImage image) {
    m_image = std::move(image);
    update();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_image.isNull()) {
        painter.drawImage(0, 0, m_image);
    }
}

WizardWindow::~WizardWindow() = default;

QWidget* WizardWindow::widget(Control control) const {
    return m_widgets[static_cast<std::size_t>(control)];
}

void WizardWindow::buildControls() {
    for (Control control : allControls()) {
        QWidget* w = makeWidget(control);
        w->setObjectName(QString::fromLatin1(wizard::objectName(control)));
        w->setProperty(kControlProperty, static_cast<int>(control));
        if (const char* hint = hintOf(control)) {
            w->setToolTip(QString::fromLatin1(hint));
        }
        w->installEventFilter(this);
        m_widgets[static_cast<std::size_t>(control)] = w;
    }
    for (Control control : kHandControls) {
        widget(control)->setCursor(handCursor());
    }
    widget(C::tutorialLink)->setToolTip(QString::fromStdString(tutorialAddress()));
}

QWidget* WizardWindow::makeWidget(Control control) {
    switch (controlInfo(control).kind) {
        case ControlKind::picture:
        case ControlKind::pictureButton:
        case ControlKind::pressedLook: {
            auto* picture = new QLabel(this);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (const char* name = pictureOf(control)) {
                picture->setPixmap(skinPicture(QString::fromLatin1(name)));
            } else {
                // The first frame's picture: one black pixel stretched until a frame is loaded.
                QPixmap black(1, 1);
                black.fill(Qt::black);
                picture->setPixmap(black);
                picture->setScaledContents(true);
                m_firstFrame = picture;
            }
            return picture;
        }
        case ControlKind::shape:
            switch (control) {
                case C::progressFrame:
                    return new ShapeWidget(kPanelGrey, kBarOutline, 2, this);
                case C::titleLine:
                    return new ShapeWidget(kSilver, kGrey, 1, this);
                case C::leftSeparator:
                case C::rightSeparator:
                    return new ShapeWidget(Qt::black, kSilver, 1, this);
                case C::previewFrame:
                    return new ShapeWidget(Qt::white, Qt::black, 1, this);
                default:
                    return new ShapeWidget(Qt::black, Qt::black, 1, this);
            }
        case ControlKind::text:
        case ControlKind::link: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setFont(textFontOf(control));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const bool orange =
                controlInfo(control).kind == ControlKind::link || control == C::title;
            setTextColour(label, orange ? kLinkColour : QColor(Qt::white));
            if (control == C::optionsLink) {
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                label->setAutoFillBackground(true);
                QPalette palette = label->palette();
                palette.setColor(QPalette::Window, kPanelGrey);
                label->setPalette(palette);
            }
            return label;
        }
        case ControlKind::drawing:
            m_canvas = new PreviewCanvas(this);
            return m_canvas;
        case ControlKind::list: {
            m_list = new QListWidget(this);
            m_list->setFont(arialFont(12));
            m_list->setFocusPolicy(Qt::ClickFocus);
            m_list->setFrameShape(QFrame::NoFrame);
            m_list->setUniformItemSizes(true);
            m_list->setStyleSheet(
                QStringLiteral("QListWidget { background: rgb(47, 47, 47); color: white; }"
                               "QListWidget::item { height: 15px; }"));
            return m_list;
        }
    }
    return new QWidget(this);
}

void WizardWindow::setFrameList(std::vector<std::string> paths) {
    m_state.frameList = std::move(paths);
    m_state.selection = -1;
    applyState();
}

void WizardWindow::applyState() {
    setFixedSize(m_state.windowWidth, m_state.windowHeight);
    for (Control control : allControls()) {
        const ControlState& s = m_state[control];
        QWidget* w = widget(control);
        w->setGeometry(toQRect(s.geometry));
        w->setEnabled(s.enabled);
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->pixmap().isNull()) {
            label->setText(QString::fromLatin1(s.text));
            label->setWordWrap(s.wordWrap);
            const ControlKind kind = controlInfo(control).kind;
            if (kind == ControlKind::link) {
                setTextColour(label, s.pressed ? kPressColour : kLinkColour);
            }
            if (s.pointSize > 0) {
                QFont font = label->font();
                font.setPointSize(s.pointSize);
                label->setFont(font);
            }
        }
        w->setVisible(s.visible);
    }

    QStringList items;
    for (const std::string& path : m_state.frameList) {
        items.append(fromLocal(path));
    }
    QStringList shown;
    for (int row = 0; row < m_list->count(); ++row) {
        shown.append(m_list->item(row)->text());
    }
    m_applying = true;
    if (shown != items) {
        m_list->clear();
        m_list->addItems(items);
        updateListExtent();
    }
    m_list->setCurrentRow(m_state.selection);
    m_applying = false;

    // The timers follow the state; a timer already running keeps its phase.
    for (auto [timer, on] : {std::pair{&m_plainTimer, m_state.plainTimerRunning},
                             std::pair{&m_keyedTimer, m_state.keyedTimerRunning}}) {
        if (!on) {
            timer->stop();
        } else if (!timer->isActive()) {
            timer->setInterval(frameInterval(m_options));
            timer->start();
        }
    }
    m_optionsMenu->findChild<QAction*>(QStringLiteral("Trans"))
        ->setChecked(m_options.alphatestTransparency);
    m_optionsMenu->findChild<QAction*>(QStringLiteral("N51"))
        ->setChecked(!m_options.tenFramesPerSecond);
    m_optionsMenu->findChild<QAction*>(QStringLiteral("N101"))
        ->setChecked(m_options.tenFramesPerSecond);
}

void WizardWindow::updateListExtent() {
    // Every item as wide as the widest path plus 36, so the list scrolls that far sideways.
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        widest = std::max(widest, metrics.horizontalAdvance(m_list->item(row)->text()));
    }
    for (int row = 0; row < m_list->count(); ++row) {
        m_list->item(row)->setSizeHint(QSize(widest + 36, 15));
    }
}

void WizardWindow::showWizard() {
    const bool warn =
        runShowSequence(m_state, m_services->platformId(), m_services->displaySettings());
    applyState();
    if (!m_shownOnce) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.left() + (area.width() - width()) / 2,
                 area.top() + (area.height() - height()) / 2);
        }
    }
    if (warn) {
        showError(paletteWarning(m_state.fontMode), nullptr);
    }
    m_folders.load(m_state);
    m_shownOnce = true;
    show();
}

bool WizardWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || (w != this && w->parentWidget() != this)) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseButtonDblClick && w == widget(C::logo) &&
                mouse->button() == Qt::LeftButton) {
                m_logoMenuDelay.stop();
                close();
                return true;
            }
            if (startMove(mouse)) {
                return true;
            }
            const QVariant control = w->property(kControlProperty);
            if (!control.isValid()) {
                return true;
            }
            return mousePress(static_cast<Control>(control.toInt()), mouse);
        }
        case QEvent::MouseButtonRelease:
            return mouseRelease(w, static_cast<QMouseEvent*>(event));
        default:
            return QWidget::eventFilter(watched, event);
    }
}

bool WizardWindow::startMove(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QPoint corner = frameGeometry().topLeft();
    if (titleBarHitTest(global.x(), global.y(), corner.x(), corner.y()) != HitArea::caption) {
        return false;
    }
    if (QWindow* handle = windowHandle()) {
        m_services->startSystemMove(*handle);
    }
    return true;
}

bool WizardWindow::mousePress(Control control, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return true;
    }
    if (m_pressed) {
        // A press before the last one's release: that release went astray (another window took
        // the mouse). It ends without acting.
        showReleased(m_state, *m_pressed);
        m_pressed.reset();
        releaseGrab();
        applyState();
    }
    if (const std::optional<Control> released = releasedPictureOf(control)) {
        // A pressed look still on show: put the resting look back, without acting.
        if (m_state[control].visible) {
            showReleased(m_state, *released);
            applyState();
        }
        return true;
    }
    const ControlKind kind = controlInfo(control).kind;
    if (kind == ControlKind::link || pressedLookOf(control) || clickableWithoutLook(control)) {
        if (!m_state[control].enabled || !m_state[control].visible) {
            return true;
        }
        m_pressed = control;
        showPressed(m_state, control);
        applyState();
        // The pressed look takes the mouse until the release: the picture that was pressed is
        // hidden now and would not receive it.
        if (const std::optional<Control> twin = pressedLookOf(control)) {
            widget(*twin)->grabMouse();
        }
    }
    return true;
}

void WizardWindow::releaseGrab() {
    if (QWidget* grabber = QWidget::mouseGrabber();
        grabber != nullptr && grabber->parentWidget() == this) {
        grabber->releaseMouse();
    }
}

bool WizardWindow::mouseRelease(QWidget* watched, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return true;
    }
    if (!m_pressed) {
        const QVariant control = watched->property(kControlProperty);
        if (control.isValid()) {
            const auto pressedLook = static_cast<Control>(control.toInt());
            if (const std::optional<Control> released = releasedPictureOf(pressedLook);
                released && m_state[pressedLook].visible) {
                showReleased(m_state, *released);
                applyState();
            }
        }
        return true;
    }
    const Control control = *m_pressed;
    m_pressed.reset();
    releaseGrab();
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    if (toQRect(m_state[control].geometry).contains(at)) {
        runClick(control);
    }
    showReleased(m_state, control);
    applyState();
    return true;
}

void WizardWindow::runClick(Control control) {
    switch (control) {
        case C::exitCross:
        case C::closeLink:
            close();
            break;
        case C::nextLink:
            changePage(goNext);
            break;
        case C::backLink:
            changePage(goBack);
            break;
        case C::finishLink:
            finish();
            break;
        case C::tutorialLink:
            openInBrowser(tutorialAddress(), this, m_state.fontMode);
            break;
        case C::logo:
            m_logoMenuDelay.start();
            break;
        case C::browseLink:
            chooseBitmaps(true);
            break;
        case C::addLink:
            chooseBitmaps(false);
            break;
        case C::deleteCross:
            deleteSelected(m_state);
            updateListExtent();
            break;
        case C::upArrow:
            moveSelectedUp(m_state);
            break;
        case C::downArrow:
            moveSelectedDown(m_state);
            break;
        case C::additiveCaption:
        case C::additiveChosenMark:
        case C::additiveUnchosenMark:
            selectMode(m_state, sprite::TransparencyMode::additive);
            break;
        case C::alphatestCaption:
        case C::alphatestChosenMark:
        case C::alphatestUnchosenMark:
            selectMode(m_state, sprite::TransparencyMode::alphatest);
            break;
        case C::indexalphaCaption:
        case C::indexalphaChosenMark:
        case C::indexalphaUnchosenMark:
            selectMode(m_state, sprite::TransparencyMode::indexalpha);
            break;
        case C::normalCaption:
        case C::normalChosenMark:
        case C::normalUnchosenMark:
            selectMode(m_state, sprite::TransparencyMode::normal);
            break;
        case C::optionsLink:
            showOptionsMenu();
            break;
        case C::previousButton:
            if (previewPrevious(m_state, static_cast<int>(m_framePictures.size()))) {
                drawCurrentFrame();
            }
            break;
        case C::nextFrameButton:
            if (previewNext(m_state, static_cast<int>(m_framePictures.size()))) {
                drawCurrentFrame();
            }
            break;
        case C::stopButton:
            previewStop(m_state);
            break;
        case C::playButton:
            previewPlay(m_state, m_options, static_cast<int>(m_framePictures.size()));
            break;
        default:
            break;
    }
}

void WizardWindow::changePage(void (*step)(WizardState&)) {
    step(m_state);
    if (m_state.currentPage == static_cast<int>(WizardPage::PreviewSave)) {
        applyState();
        loadPreview();
    }
    applyState();
}

void WizardWindow::chooseBitmaps(bool browse) {
    rememberFirstEntryFolder(m_state);
    if (browse) {
        m_state.listSorted = true;
    }
    const std::optional<std::vector<std::string>> chosen =
        m_services->askOpenPaths(browse ? "Browse" : "Add", m_state.lastOpened);
    if (chosen) {
        const std::vector<PickedFile> picked =
            pickBitmaps(m_state, browse, *chosen, [this](const PickedFile& file) {
                applyState();
                showError(bitmapRejection(file.path, file.reason, m_state.fontMode), this);
            });
        for (const PickedFile& file : picked) {
            if (file.width > 0 && file.height > 0) {
                m_checkedSizes[file.path] = FrameSize{file.width, file.height};
            }
        }
    }
    if (browse) {
        updateNextAfterBrowse(m_state);
    } else {
        moveSelectionAfterAdd(m_state);
        updateNextAfterAdd(m_state, !chosen.has_value());
    }
    applyState();
    updateListExtent();
}

void WizardWindow::showOptionsMenu() {
    previewStop(m_state);
    applyState();
    QAction* chosen = m_services->runMenu(*m_optionsMenu, QCursor::pos() + QPoint(5, 5));
    if (chosen == nullptr) {
        return;
    }
    const QString name = chosen->objectName();
    if (name == QStringLiteral("Trans")) {
        m_options.alphatestTransparency = !m_options.alphatestTransparency;
    } else if (name == QStringLiteral("N51")) {
        m_options.tenFramesPerSecond = false;
    } else if (name == QStringLiteral("N101")) {
        m_options.tenFramesPerSecond = true;
    }
    applyState();
}

void WizardWindow::loadPreview() {
    releasePreview();
    std::vector<FrameSize> sizes;
    for (const std::string& path : m_state.frameList) {
        std::optional<QImage> frame = loadPreviewFrame(path);
        if (!frame) {
            // Gone or changed since it was picked: a black frame of the size it had then.
            const auto seen = m_checkedSizes.find(path);
            const FrameSize size = seen != m_checkedSizes.end() ? seen->second : FrameSize{8, 8};
            QImage black(size.width, size.height, QImage::Format_Indexed8);
            black.setColorTable({qRgb(0, 0, 0)});
            black.fill(0);
            frame = black;
        }
        sizes.push_back({frame->width(), frame->height()});
        m_framePictures.push_back(*frame);
    }
    buildPreview(m_state, sizes, m_options);
    m_canvas->showImage(QImage());
    if (!m_framePictures.empty()) {
        m_firstFrame->setPixmap(QPixmap::fromImage(m_framePictures.front()));
    }
}

void WizardWindow::releasePreview() {
    m_framePictures.clear();
    m_composedPlain.clear();
    m_composedKeyed.clear();
    m_state.previewLoaded = false;
}

void WizardWindow::drawCurrentFrame() {
    const int k = m_state.previewFrame;
    if (m_state.previewDrawMode == PreviewDrawMode::none || k < 0 ||
        k >= static_cast<int>(m_framePictures.size())) {
        return;
    }
    // Each frame is composed once per drawing mode; later ticks show the same image again.
    const bool keyed = m_state.previewDrawMode == PreviewDrawMode::keyed;
    std::vector<QImage>& cache = keyed ? m_composedKeyed : m_composedPlain;
    cache.resize(m_framePictures.size());
    QImage& composed = cache[static_cast<std::size_t>(k)];
    if (composed.isNull()) {
        const PixelRect& area = m_state[C::previewArea].geometry;
        composed = composeFrame(m_framePictures[static_cast<std::size_t>(k)],
                                QSize(area.width, area.height), keyed, m_state.transparentColour);
    }
    m_canvas->showImage(composed);
}

void WizardWindow::finish() {
    const std::optional<std::string> path = m_services->askSavePath(m_state.lastSaved);
    if (!path) {
        return;
    }
    m_state.plainTimerRunning = false;
    m_state.keyedTimerRunning = false;
    applyState();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const sprite::Status saved =
        compiler::compileSprite(m_state.frameList, chosenTransparencyMode(m_state), *path);
    m_state.lastSaved = compiler::folderOf(*path);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        // Nothing is lost: the wizard stays on its last page with its list, mode and preview.
        showError(compileFailure(saved.error(), m_state.fontMode), this);
        return;
    }

    const QRect last = frameGeometry();
    hide();
    m_aboutBox->prepare(currentFontMode());
    const QSize box = m_aboutBox->frameGeometry().size();
    m_aboutBox->move(last.left() + (last.width() - box.width()) / 2,
                     last.top() + (last.height() - box.height()) / 2);
    m_services->runModal(*m_aboutBox);

    resetAfterFinish(m_state);
    releasePreview();
    applyState();
    showWizard();
}

void WizardWindow::showLogoMenu() {
    const QPoint at = frameGeometry().topLeft() + QPoint(17, 36);
    QAction* chosen = m_services->runMenu(*m_windowMenu, at);
    if (chosen != nullptr && chosen->objectName() == QStringLiteral("Exit1")) {
        close();
    }
}

FontMode WizardWindow::currentFontMode() {
    const PlatformKind kind = platformKindFor(m_services->platformId(), m_state.platformKind);
    return usesLargeFonts(kind, m_services->displaySettings()) ? FontMode::large : FontMode::normal;
}

void WizardWindow::openInBrowser(const std::string& address, QWidget* owner,
                                 FontMode ownerFontMode) {
    switch (m_services->openInBrowser(address)) {
        case BrowserOutcome::started:
            break;
        case BrowserOutcome::notFound:
            showError(browserNotFound(ownerFontMode), owner);
            break;
        case BrowserOutcome::launchFailed:
            showError(browserLaunchFailed(ownerFontMode), owner);
            break;
    }
}

void WizardWindow::showError(const ErrorBoxRequest& request, QWidget* owner) {
    std::optional<QRect> ownerFrame;
    if (owner != nullptr) {
        ownerFrame = owner->frameGeometry();
    }
    m_errorBox->prepare(request, ownerFrame);
    m_services->runModal(*m_errorBox);
}

void WizardWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_folders.store(m_state);
    }
    QWidget::hideEvent(event);
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    m_logoMenuDelay.stop();
    m_folders.store(m_state);
    previewStop(m_state);
    applyState();
    event->accept();
}

}  // namespace wizard::ui
