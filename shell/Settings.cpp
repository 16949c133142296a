/*
 * Reads and writes the player's DWORD settings under a current-user registry key, opening or
 * creating the key for each call and closing it after. SettingsStore caches each value on its
 * first Get and writes changes at once; the free functions all go through the one store that
 * Settings() returns. Getters clamp out-of-range stored values and turn Sleep time into a frame
 * interval.
 */
#include "shell/Settings.h"

namespace {

HKEY OpenSettingsKey() {
  HKEY key = nullptr;
  // When the key cannot be opened or created, null is returned and every caller returns false.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

bool QueryDword(HKEY key, const wchar_t* name, DWORD* out) {
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                   &size);
  // A value of another type or size (ERROR_MORE_DATA for a longer one) is not ours.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return false;
  *out = value;
  return true;
}

}  // namespace

bool ReadRegistryDword(DWORD* out, const wchar_t* name) {
  HKEY key = OpenSettingsKey();
  if (!key) return false;
  const bool ok = QueryDword(key, name, out);
  RegCloseKey(key);
  return ok;
}

bool WriteRegistryDword(DWORD value, const wchar_t* name) {
  HKEY key = OpenSettingsKey();
  if (!key) return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool LoadStartupSettings(DWORD* showDialog) {
  HKEY key = OpenSettingsKey();
  if (!key) return false;
  // Only a missing key fails the start; a missing or malformed value leaves *showDialog as it was
  // and still returns true.
  QueryDword(key, kShowDialogValue, showDialog);
  RegCloseKey(key);
  return true;
}

DWORD FrameIntervalForSleepTime(DWORD s) {
  // Anything above this is longer than the longest timer anyway; the cap keeps the product
  // below 64 bits, so no stored value can wrap round to a short interval.
  if (s > 65535) return DWORD(USER_TIMER_MAXIMUM);
  const unsigned long long wide = s;
  // For s = 10: 10 * 13 * 5 + 10 = 660 ms.
  const unsigned long long ms = wide * (wide + 3) * 5 + 10;
  return ms > USER_TIMER_MAXIMUM ? DWORD(USER_TIMER_MAXIMUM) : DWORD(ms);
}

// The registry is read once; a failed read keeps the default in c.value, and loaded is set anyway,
// so it is not asked again.
DWORD SettingsStore::Get(Cached& c) {
  if (!c.loaded) {
    ReadRegistryDword(&c.value, c.name);
    c.loaded = true;
  }
  return c.value;
}

void SettingsStore::Set(Cached& c, DWORD value) {
  // Marking the cache loaded first means a later Get returns this value even when the write fails,
  // instead of reading the old one back.
  Get(c);
  c.value = value;
  WriteRegistryDword(value, c.name);
}

DWORD SettingsStore::GetFrameIntervalMs() { return FrameIntervalForSleepTime(Get(m_SleepTime)); }
DWORD SettingsStore::GetSleepTime() { return Get(m_SleepTime); }
void SettingsStore::SetSleepTime(DWORD s) { Set(m_SleepTime, s); }

DWORD SettingsStore::GetPicPos() {
  const DWORD pos = Get(m_PicPos);
  return pos <= kPicPosFill ? pos : DWORD(kPicPosFill);
}
void SettingsStore::SetPicPos(DWORD pos) { Set(m_PicPos, pos); }

bool SettingsStore::GetIconSmoothing() { return Get(m_IconSmoothing) != 0; }
void SettingsStore::SetIconSmoothing(bool on) { Set(m_IconSmoothing, on ? 1 : 0); }
bool SettingsStore::GetMute() { return Get(m_Mute) != 0; }
void SettingsStore::SetMute(bool on) { Set(m_Mute, on ? 1 : 0); }

DWORD SettingsStore::GetSoundVolume() {
  const DWORD v = Get(m_SoundVolume);
  return v <= 100 ? v : 100;
}
void SettingsStore::SetSoundVolume(DWORD volume) { Set(m_SoundVolume, volume); }

// A function-local static, built on first call and shared by the whole process.
SettingsStore& Settings() {
  static SettingsStore store;
  return store;
}

DWORD GetFrameIntervalMs() { return Settings().GetFrameIntervalMs(); }
void SetSleepTime(DWORD s) { Settings().SetSleepTime(s); }
DWORD GetPicPos() { return Settings().GetPicPos(); }
void SetPicPos(DWORD pos) { Settings().SetPicPos(pos); }
bool GetIconSmoothing() { return Settings().GetIconSmoothing(); }
void SetIconSmoothing(bool on) { Settings().SetIconSmoothing(on); }
bool GetMute() { return Settings().GetMute(); }
void SetMute(bool on) { Settings().SetMute(on); }
DWORD GetSoundVolume() { return Settings().GetSoundVolume(); }
void SetSoundVolume(DWORD volume) { Settings().SetSoundVolume(volume); }
