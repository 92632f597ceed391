# Precompiled headers. A source of ours compiles in about 5 s, four of them
# spent parsing the Qt and standard headers it includes (about 170,000 lines);
# each library and test program precompiles the headers most of its sources
# use, once, which halves a cold build. Turn it off to check that every source
# includes what it uses: -DTRELVIO_PCH=OFF.
option(TRELVIO_PCH "Precompile the common Qt and standard headers" ON)

# What every layer uses (the platform layer already links Qt Gui).
set(TRELVIO_PCH_CORE
  <algorithm> <atomic> <chrono> <cmath> <functional> <map> <memory> <mutex>
  <optional> <string> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QImage> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap>
  <QMutex> <QObject> <QPointer> <QProcess> <QRegularExpression> <QString>
  <QStringList> <QThread> <QTimer> <QUrl> <QVariant>)
# Views, windows and the widget tests.
set(TRELVIO_PCH_WIDGETS ${TRELVIO_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout>
  <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPushButton>
  <QSlider> <QStyle> <QToolButton> <QVBoxLayout> <QWidget>)
# The test programs.
set(TRELVIO_PCH_TESTS ${TRELVIO_PCH_WIDGETS} <gtest/gtest.h> <QTemporaryDir> <QTest>)

# trelvio_precompile(target CORE|WIDGETS|TESTS): target precompiles that set.
function(trelvio_precompile target set)
  if(TRELVIO_PCH)
    target_precompile_headers(${target} PRIVATE ${TRELVIO_PCH_${set}})
  endif()
endfunction()

# trelvio_precompile_like(target other): target uses other's precompiled
# header, which saves compiling it again (about 10 s). Both must be built with
# the same definitions and options (the same Qt modules, say).
function(trelvio_precompile_like target other)
  if(TRELVIO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
