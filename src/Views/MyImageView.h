#pragma once

#include <QImage>
#include <QLabel>

class MyImageView;

// Told after every new picture of a MyImageView.
class MyImageViewDelegate
{
public:
    virtual ~MyImageViewDelegate() = default;
    virtual void MyImageViewImageDidChanged(MyImageView* view) { (void)view; }
};

// A picture well: shows one image scaled to fit, takes a picture file
// dropped on it, and tells its delegate (not owned) after every setImage.
class MyImageView : public QLabel
{
public:
    explicit MyImageView(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    // A null image empties the well.
    void setImage(const QImage& image);

    MyImageViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MyImageViewDelegate* delegate) { m_delegate = delegate; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showScaled();

    QImage m_image;
    MyImageViewDelegate* m_delegate = nullptr;
};
