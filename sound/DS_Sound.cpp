/*
 * Implements the scene's sound descriptions and the runtime object that plays them. DS_Sound_Ctrl
 * reads and writes the shared volume and balance record. DS_WAV_Constructor fills a DirectSound
 * buffer from the document's bytes, and DS_MP3_Constructor writes its bytes to a unique temporary
 * file played by a graph from a replaceable factory; both set the shown time to the sound's
 * length. DS_Sound loads its clone's resources on construction, forwards frame updates only while
 * enabled, and stops the sound when hidden.
 */
#include "sound/DS_Sound.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/document/ResourceModule.h"
#include "sound/DirectSound.h"
#include "sound/Music.h"
#include "sound/SoundVolume.h"
#include "sound/WaveFile.h"

#include <dsound.h>

#include <climits>

DS_REGISTER_OBJECT_READER(DS_WAV_Constructor);
DS_REGISTER_OBJECT_READER(DS_MP3_Constructor);

namespace {

std::unique_ptr<MediaGraph> CreateSoundGraph() {
  // An MP3 sound's graph posts no events: no window is notified.
  return CreateFilterGraph(nullptr, kMusicEventMessage);
}

SoundGraphFactory g_SoundGraphFactory = CreateSoundGraph;
// When empty, GetTempFolder supplies the folder.
std::wstring g_SoundTempFolder;

const wchar_t kSoundPrefix[] = L"Tarnwick_sound_";

// Old records give whole seconds; a value too large to become hundredths saturates
// instead of wrapping round to a short time.
unsigned SecondsToHundredths(int seconds) {
  // A negative count becomes a huge unsigned value and saturates. For example, 90 becomes 9000,
  // and -1 becomes UINT_MAX because 4294967295 exceeds UINT_MAX / 100 (42949672).
  unsigned value = static_cast<unsigned>(seconds);
  return value > UINT_MAX / 100 ? UINT_MAX : value * 100;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DS_Sound_Ctrl

DS_Sound_Ctrl::DS_Sound_Ctrl() : m_Volume(100u), m_Balance(50u) {}

DS_Sound_Ctrl::DS_Sound_Ctrl(const DS_Sound_Ctrl& other)
    : DS_ABObj_Constructor(other), m_Volume(other.m_Volume.Get()), m_Balance(other.m_Balance.Get()) {}

DS_ImageFileLink* SoundPreviewImage() {
  // Created on the first call and returned to every later one, so all sounds share one preview
  // link.
  static DS_ImageFileLink* link =
      new DS_ImageFileLink(DS_FileLink3(ModuleId::kSoundPreviewPicture, kResourceModuleName));
  return link;
}

DS_PreviewImage DS_Sound_Ctrl::GetPreviewImage() {
  DS_PreviewImage preview;
  preview.imageLink = SoundPreviewImage();
  preview.imageKind = 0;
  preview.reserved = 0;
  preview.frameFraction = 1.0f;
  return preview;
}

DS_ABObj* DS_Sound_Ctrl::CreateRuntimeObject() { return new DS_Sound(Clone()); }

void DS_Sound_Ctrl::ReadSoundPart(DS_IOF_Virtual& archive) {
  std::wstring className;
  unsigned version = 0;
  archive.ReadString(className);  // read, not compared
  archive.ReadUInt(version);
  ReadSoundFields(archive, version);
}

void DS_Sound_Ctrl::ReadSoundFields(DS_IOF_Virtual& archive, unsigned version) {
  // The reads start from the current volume and balance.
  int volume = static_cast<int>(m_Volume.Get());
  int balance = static_cast<int>(m_Balance.Get());
  archive.ReadInt(volume);
  archive.ReadInt(balance);
  m_Volume.Store(static_cast<unsigned>(volume));
  m_Balance.Store(static_cast<unsigned>(balance));
  // Versions below 3 carry three more fields. WriteSoundPart always writes kVersion 3, so these
  // fields are read but never written back.
  if (version < 3) {
    // Older records kept the time line's mode and the hidden time here, in seconds.
    long mode = m_TimeLine->m_Mode.Get();
    int lo = 0, hi = 0;
    archive.ReadLong(mode);
    archive.ReadInt(lo);
    archive.ReadInt(hi);
    m_TimeLine->m_Mode.Store(static_cast<int>(mode));
    m_TimeLine->m_HiddenTime.minimum.Store(SecondsToHundredths(lo));
    m_TimeLine->m_HiddenTime.maximum.Store(SecondsToHundredths(hi));
  }
  // The base part follows the sound's own fields, in the same order WriteSoundPart writes them.
  ReadPart(archive);
}

void DS_Sound_Ctrl::WriteSoundPart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_Sound_Ctrl");
  archive.WriteUInt(kVersion);
  archive.WriteInt(static_cast<int>(m_Volume.Get()));
  archive.WriteInt(static_cast<int>(m_Balance.Get()));
  WritePart(archive);
}

// Uses Set rather than Store, so the time line's listeners hear about the new length.
void DS_Sound_Ctrl::SetShownLength(unsigned hundredths) {
  m_TimeLine->m_ShownTime.minimum.Set(hundredths);
  m_TimeLine->m_ShownTime.maximum.Set(hundredths);
  m_TimeLine->m_FadeOutTime.Set(0u);
  m_TimeLine->m_FadeInTime.Set(0u);
}

// ---------------------------------------------------------------------------------------
// DS_WAV_Constructor

DS_WAV_Constructor::DS_WAV_Constructor() {
  m_TimeLine->m_Trailing[0] = 1;
  m_TimeLine->m_Trailing[1] = 1;
  m_TimeLine->m_Trailing[2] = 2;
}

DS_WAV_Constructor::DS_WAV_Constructor(const DS_WAV_Constructor& other)
    : DS_Sound_Ctrl(other), m_Link(other.m_Link), m_Extra(other.m_Extra), m_Buffer(other.m_Buffer) {}

DS_WAV_Constructor::~DS_WAV_Constructor() = default;

void DS_WAV_Constructor::Write(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_WAV_Constructor");
  archive.WriteUInt(kVersion);
  WriteFileLink(archive, m_Link);
  WriteSoundPart(archive);
}

void DS_WAV_Constructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  ReadFileLink(archive, m_Link);
  ReadSoundPart(archive);
}

DS_PreviewImage DS_WAV_Constructor::GetPreviewImage(bool play) {
  if (play) {
    if (!m_Buffer) LoadBuffer();
    Play(false);
  }
  return DS_Sound_Ctrl::GetPreviewImage();
}

bool DS_WAV_Constructor::LoadBuffer() {
  // Without a resource manager or a record for the link, there is nothing to parse.
  const DS_ResourceRecord* record = g_DocResManager ? g_DocResManager->GetResourceRecord(m_Link.GetKey()) : nullptr;
  if (!record || !record->data) return false;
  WaveData wave;
  if (!ParseWave(record->data, record->size, wave)) return false;
  // The length is set before DirectSound is checked, so the time line knows the length even when
  // the sound cannot play.
  SetShownLength(WaveDurationHundredths(wave.sampleBytes, wave.Format().nAvgBytesPerSec));
  // Drops any old buffer first, so that every failure below leaves none.
  m_Buffer.reset();
  // Without DirectSound there is nothing to fill: the sound stays silent.
  if (!g_DirectSound) return false;
  // A buffer holds whole sample frames.
  DWORD size = wave.sampleBytes - wave.sampleBytes % wave.Format().nBlockAlign;
  m_Buffer = g_DirectSound->CreateBuffer(g_SoundFocusFlags | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, wave.Format(),
                                         wave.samples, size);
  return m_Buffer != nullptr;
}

bool DS_WAV_Constructor::LoadResources() {
  if (!m_Buffer) LoadBuffer();
  if (!m_Buffer) return false;
  // Volume and pan are applied on every load, not only when a buffer is first made.
  m_Buffer->SetVolume(WavVolume(m_Volume.Get()));
  m_Buffer->SetPan(WavPan(m_Balance.Get()));
  return true;
}

void DS_WAV_Constructor::Play(bool loop) {
  // Play is only called after the rewind to the start succeeds.
  if (m_Buffer && m_Buffer->SetCurrentPosition(0)) m_Buffer->Play(loop ? DSBPLAY_LOOPING : 0);
}

void DS_WAV_Constructor::UpdateFrame(double) {
  if (!m_Buffer) return;
  DWORD status = 0;
  if (!m_Buffer->GetStatus(&status)) return;
  // A stopped buffer starts while the time line is visible, looping in kModeAlways. A one-shot
  // sound that ends while still visible is therefore started again on the next frame.
  int state = m_TimeLine->GetState();
  if (status & DSBSTATUS_PLAYING) {
    // A sound that plays once runs to its end.
    if (state == kTimeLineInvisible && (status & DSBSTATUS_LOOPING)) m_Buffer->Stop();
  } else if (state == kTimeLineVisible) {
    Play(m_TimeLine->m_Mode.Get() == DS_TimeLineControl::kModeAlways);
  }
}

void DS_WAV_Constructor::Stop() {
  if (m_Buffer) m_Buffer->Stop();
}

// ---------------------------------------------------------------------------------------
// DS_MP3_Constructor

SoundGraphFactory SetSoundGraphFactory(SoundGraphFactory factory) {
  SoundGraphFactory previous = g_SoundGraphFactory;
  // A null factory restores the default. The previous factory is returned so it can be put back.
  g_SoundGraphFactory = factory ? factory : CreateSoundGraph;
  return previous;
}

void SetSoundTempFolder(const std::wstring& folder) { g_SoundTempFolder = folder; }

DS_MP3_Constructor::DS_MP3_Constructor(const DS_MP3_Constructor& other)
    : DS_Sound_Ctrl(other), m_Bytes(other.m_Bytes), m_Playback(other.m_Playback) {}

DS_MP3_Constructor::~DS_MP3_Constructor() = default;

void DS_MP3_Constructor::Write(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_MP3_Constructor");
  archive.WriteUInt(kVersion);
  archive.WriteBuffer(m_Bytes);
  WriteSoundPart(archive);
}

void DS_MP3_Constructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  archive.ReadBuffer(m_Bytes);
  ReadSoundPart(archive);
}

std::wstring DS_MP3_Constructor::TempPath() const {
  return m_Playback && m_Playback->file ? m_Playback->file->Path() : std::wstring();
}

bool DS_MP3_Constructor::LoadResources() {
  // The previous graph and file are let go before a new one is made.
  m_Playback.reset();
  std::unique_ptr<MediaGraph> graph = g_SoundGraphFactory();
  // Without a graph there is nothing to play the file with: no file is written.
  if (!graph) return false;
  // The graph comes first, so that no file is written when nothing could play it.
  std::wstring folder = g_SoundTempFolder.empty() ? GetTempFolder() : g_SoundTempFolder;
  if (folder.empty()) return false;
  // A file of the sound's own, whatever its name: two sounds from files of the same
  // name, and the music, each have theirs, and no file already there is touched.
  std::wstring name = TempFileNameOf(m_Bytes.name);
  if (name.empty()) name = L"sound.mp3";
  // Bytes held in memory are written to a new unique file. Without them, the file named by
  // m_Bytes.name is copied instead.
  std::wstring path = m_Bytes.data ? CreateUniqueFile(folder, kSoundPrefix, name, m_Bytes.data, m_Bytes.size)
                                   : CopyToUniqueFile(folder, kSoundPrefix, name, m_Bytes.name);
  if (path.empty()) return false;
  auto playback = std::make_shared<Mp3Playback>();
  // The playback owns both the file and the graph, so they live as long as the last copy of this
  // sound that shares it.
  playback->file = std::make_unique<OwnedTempFile>(path);
  playback->graph = std::move(graph);
  m_Playback = playback;

  MediaGraph& g = *m_Playback->graph;
  if (!g.AddSourceFilter(path)) return false;
  // The graph is started for the duration read and stopped afterwards. That leaves it stopped, so
  // UpdateFrame's IsStopped check starts it once the time line is visible.
  Restart();
  LONGLONG duration = 0;
  if (g.GetDuration(&duration) && duration > 0) {
    // Whole seconds, as hundredths.
    long long seconds = duration / 10000000;
    SetShownLength(seconds * 100 > UINT_MAX ? UINT_MAX : static_cast<unsigned>(seconds * 100));
  }
  Stop();
  return true;
}

bool DS_MP3_Constructor::Restart() {
  MediaGraph* g = Graph();
  return g && g->Restart();
}

void DS_MP3_Constructor::ApplyVolume() {
  if (MediaGraph* g = Graph()) g->PutVolume(Mp3Volume(m_Volume.Get()));
}

void DS_MP3_Constructor::ApplyBalance() {
  if (MediaGraph* g = Graph()) g->PutBalance(Mp3Balance(m_Balance.Get()));
}

void DS_MP3_Constructor::UpdateFrame(double) {
  MediaGraph* g = Graph();
  if (!g) return;
  int state = m_TimeLine->GetState();
  // A stopped graph is restarted with volume and balance applied again, because a restart needs
  // them set anew. A sound that reached its end is stopped, then started again on the following
  // visible frame.
  if (g->IsStopped() && state == kTimeLineVisible) {
    Restart();
    ApplyVolume();
    ApplyBalance();
  }
  LONGLONG current = 0, stop = 0;
  // The end counts only when both positions could be read.
  bool ended = g->GetPositions(&current, &stop) && current >= stop;
  if (ended || state == kTimeLineInvisible) Stop();
}

void DS_MP3_Constructor::Stop() {
  if (MediaGraph* g = Graph()) g->Stop();
}

// ---------------------------------------------------------------------------------------
// DS_Sound

DS_Sound::DS_Sound(DS_Sound_Ctrl* clone) : DS_ABObj(clone), m_Sound(clone) {
  // A failed load leaves the sound silent, but the object is still made.
  if (m_Sound) m_Sound->LoadResources();
}

void DS_Sound::SetVisible(bool visible) {
  // The sound stops before the flag and the base object change. Showing the object again does not
  // start it; its next UpdateFrame does.
  if (!visible && m_Sound) m_Sound->Stop();
  m_Enabled = visible;
  DS_ABObj::SetVisible(visible);
}

void DS_Sound::UpdateFrame(double objectTime) {
  // Frames reach the sound only while it is enabled, so a hidden sound is never restarted.
  if (m_Enabled && m_Sound) m_Sound->UpdateFrame(objectTime);
}
