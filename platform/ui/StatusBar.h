#pragma once
// A status bar of fixed-width panels (the last one takes the rest).  Clicking it raises
// clicked().
#include <QFrame>
#include <QLabel>
#include <vector>

class TStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    // Adds a panel of the given width in pixels.
    int AddPanel(int width, Qt::Alignment alignment = Qt::AlignLeft);
    int PanelCount() const { return int(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    QLabel* Panel(int index) const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::vector<QLabel*> panels_;
};
