#pragma once

#include <QDialog>
#include <QLabel>
#include <QRect>
#include <optional>
#include <string>

#include "wizard/ui/state/messages.h"

class QFileDialog;
class QPushButton;

namespace wizard::ui {

// A label that wraps at word boundaries, and inside a word too long for its width (a path), so
// that nothing of a message is cut off at the label's edge.
class MessageLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The lines text takes when drawn at width, and their height, in the label's font.
    MessageLines linesAt(const QString& text, int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The error box ("Form1"): one message and an OK button, sized and placed by each caller.
class ErrorBox final : public QDialog {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);

    // Lays the box out for one showing; centred on ownerFrame (a screen rectangle) when given,
    // otherwise where it was last, or centred on the screen the first time.
    void prepare(const ErrorBoxRequest& request, const std::optional<QRect>& ownerFrame);

    QLabel* message() const { return m_message; }
    QPushButton* okButton() const { return m_ok; }

private:
    MessageLabel* m_message;  // owned by the box
    QPushButton* m_ok;
    bool m_placedOnce = false;
};

// The About box: the program's name, version, credit and the site link.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The layout of one showing, by the box's own font mode.
    void prepare(FontMode fontMode);
    FontMode fontMode() const { return m_fontMode; }
    QLabel* siteLink() const { return m_site; }

signals:
    void siteLinkClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* widget, AboutControl control);
    void setSiteColour(const QColor& colour);

    QLabel* m_background;  // all owned by the box
    QWidget* m_iconFrame;
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_version;
    QLabel* m_credit;
    QLabel* m_site;
    QPushButton* m_ok;
    FontMode m_fontMode = FontMode::normal;
};

// The set-up of the open dialog of Browse and Add and the save dialog of Finish, apart from
// running them so that tests can look at them.
void configureOpenDialog(QFileDialog& dialog, const std::string& title,
                         const std::string& initialFolder);
void configureSaveDialog(QFileDialog& dialog, const std::string& initialFolder);

}  // namespace wizard::ui
