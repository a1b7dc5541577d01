#pragma once

#include <QAbstractScrollArea>

class QPainter;

namespace pb
{

class DataWindow;

// The widget of a DataWindow control: a scroll area whose viewport the control
// paints; mouse and key events go back to the control.
class DwView : public QAbstractScrollArea
{
public:
    explicit DwView(QWidget *parent = nullptr);
    DataWindow *control() const { return dw_; }

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class DataWindow;
    void paintFocusMark(QPainter &p);
    // Round the current item when it is a check box or radio buttons; else empty.
    QRect currentItemMark();
    DataWindow *dw_ = nullptr;
};

} // namespace pb
