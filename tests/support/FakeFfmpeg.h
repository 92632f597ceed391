#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

// A stand-in for ffmpeg: `<dir>/<name>`, the test program fake_ffmpeg (see
// tests/support/fake_ffmpeg.cpp) following `plan`, one step an entry, e.g.
// { "write-text partial", "progress 25 200" }. Returns its path, for
// FFmpegTools::ffmpegPath.
QString fakeFfmpeg(const QString& dir, const QString& name, const QStringList& plan);

} // namespace TestSupport
