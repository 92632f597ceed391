// The item's output settings as the catalogue reads and writes them.
#include "Media/LSMedia.h"

// Copies sixteen output fields into a FormatOutput. The rate mode, quality, target size,
// bSampeQuality and the follow-source flags are not among them, so a profile read this way carries
// none of those.
FormatOutput LSMedia::formatOutput() const
{
    FormatOutput out;
    out.strOutFileExt = strOutFileExt;
    out.strFmtName = strFmtName;
    out.imgFormat = imgFormat;
    out.eumDestFmtType = eumDestFmtType;
    out.readableVOCodecName = readableVOCodecName;
    out.vOVCodecName = vOVCodecName;
    out.dVOBitrate = dVOBitrate;
    out.vOFps = vOFps;
    out.strOResolution = strOResolution;
    out.iOWidth = iOWidth;
    out.iOHeight = iOHeight;
    out.readableAOCodecName = readableAOCodecName;
    out.vOACodecName = vOACodecName;
    out.dAOBitrate = dAOBitrate;
    out.dAOSamplerate = dAOSamplerate;
    out.strDescription = strDescription;
    return out;
}

// Overwrites the same sixteen fields, each as given. Nothing here keeps strOResolution in step
// with iOWidth and iOHeight. The follow-source flags are untouched, so a later followSource call
// can replace the size and frame rate again.
void LSMedia::setFormatOutput(const FormatOutput& out)
{
    strOutFileExt = out.strOutFileExt;
    strFmtName = out.strFmtName;
    imgFormat = out.imgFormat;
    eumDestFmtType = out.eumDestFmtType;
    readableVOCodecName = out.readableVOCodecName;
    vOVCodecName = out.vOVCodecName;
    dVOBitrate = out.dVOBitrate;
    vOFps = out.vOFps;
    strOResolution = out.strOResolution;
    iOWidth = out.iOWidth;
    iOHeight = out.iOHeight;
    readableAOCodecName = out.readableAOCodecName;
    vOACodecName = out.vOACodecName;
    dAOBitrate = out.dAOBitrate;
    dAOSamplerate = out.dAOSamplerate;
    strDescription = out.strDescription;
}
