#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>

#include <algorithm>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"

namespace tallyra::test
{

// The texts a DataWindow control draws as it is now, each as the painter got
// it: what a user reads on the list, totals included, across all its columns
// (as if the viewport were wide enough for every one of them).
class DrawnTexts : public QPaintDevice
{
public:
    explicit DrawnTexts(pb::DataWindow &dw)
        : size_(std::max(dw.view()->viewport()->width(), 8000), dw.view()->viewport()->height()),
          engine_(texts_)
    {
        QPainter p(this);
        dw.paintTo(p, QRect(QPoint(), size_));
    }

    const QStringList &texts() const { return texts_; }
    bool contains(const QString &text) const { return texts_.contains(text); }
    // Whether a text drawn has `part` in it.
    bool mentions(const QString &part) const
    {
        return std::any_of(texts_.begin(), texts_.end(), [&](const QString &t) { return t.contains(part); });
    }
    QString joined() const { return texts_.join(QStringLiteral(" | ")); }

    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Keeps the text of every text item and draws nothing.
    class Recorder : public QPaintEngine
    {
    public:
        explicit Recorder(QStringList &texts) : QPaintEngine(AllFeatures), texts_(texts) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            if (!item.text().trimmed().isEmpty())
                texts_ << item.text().trimmed();
        }
        Type type() const override { return User; }

    private:
        QStringList &texts_;
    };

    QSize size_;
    QStringList texts_;
    mutable Recorder engine_;
};

} // namespace tallyra::test
