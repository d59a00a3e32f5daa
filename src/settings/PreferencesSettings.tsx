// Preferences: theme, language, send key (this browser), ads and the engine of new
// games (saved to the account; a failed save puts the previous value back).
import { useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { Select, SettingsRow, Toggle } from '../components/kit';
import { useTheme } from '../components/ThemeProvider';
import { chooseLanguage } from '../lib/i18n/choose';
import { isLanguage, LANGUAGE_NAMES, LANGUAGES } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';
import { localStore } from '../lib/storage';
import { SEND_KEY_EVENT, SEND_KEY_STORAGE, sendKeyOf, type SendKeyPref } from '../studio/chat/promptRules';
import { saveEnginePreference, updateProfile, type EnginePreference } from './accountApi';
import { FormNote, SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useSettingsTexts, type SettingsT } from './texts';

const modKey = () => (typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform) ? '⌘' : 'Ctrl');

export function PreferencesSettings() {
  const t = useSettingsTexts();
  const { user } = useAuth();
  const theme = useTheme();
  const [error, setError] = useState<string | null>(null);
  if (!user) return null;
  return (
    <SettingsPageShell title={t('prefs.pageTitle')} heading={t('prefs.heading')}>
      <SettingsSection>
        <SettingsRow
          title={t('prefs.theme')}
          control={
            <Toggle checked={theme.isDark} label={t('prefs.theme')} onCheckedChange={(dark) => theme.setTheme(dark ? 'dark' : 'light')} />
          }
        />
        <LanguageRow t={t} />
        <SendKeyRow t={t} />
        <AdsRow t={t} initial={user.ads_enabled !== false} onError={setError} />
        <EngineRow t={t} initial={(user.engine_preference as EnginePreference | undefined) ?? null} onError={setError} />
      </SettingsSection>
      <FormNote text={error} tone="error" />
    </SettingsPageShell>
  );
}

function LanguageRow({ t }: { t: SettingsT }) {
  const current = splitLanguagePath(window.location.pathname).language;
  return (
    <SettingsRow
      title={t('prefs.language')}
      htmlFor="settings-language"
      control={
        <Select
          id="settings-language"
          value={current}
          options={LANGUAGES.map((l) => ({ value: l, label: LANGUAGE_NAMES[l] }))}
          onValueChange={(v) => isLanguage(v) && void chooseLanguage(v)}
        />
      }
    />
  );
}

function SendKeyRow({ t }: { t: SettingsT }) {
  const [pref, setPref] = useState<SendKeyPref>(() => sendKeyOf(localStore.get(SEND_KEY_STORAGE)));
  const mod = modKey();
  const change = (on: boolean) => {
    const next: SendKeyPref = on ? 'mod-enter' : 'enter';
    localStore.set(SEND_KEY_STORAGE, next);
    setPref(next);
    window.dispatchEvent(new CustomEvent(SEND_KEY_EVENT, { detail: next }));
  };
  return (
    <SettingsRow
      title={t('prefs.sendKey', { mod })}
      description={t('prefs.sendKeyHint', { mod })}
      control={<Toggle checked={pref === 'mod-enter'} label={t('prefs.sendKey', { mod })} onCheckedChange={change} />}
    />
  );
}

function AdsRow({ t, initial, onError }: { t: SettingsT; initial: boolean; onError: (text: string | null) => void }) {
  const [on, setOn] = useState(initial);
  const [busy, setBusy] = useState(false);
  const change = (next: boolean) => {
    setOn(next);
    setBusy(true);
    onError(null);
    updateProfile({ ads_enabled: next })
      .catch(() => {
        setOn(!next);
        onError(t('prefs.saveFailed'));
      })
      .finally(() => setBusy(false));
  };
  return (
    <SettingsRow title={t('prefs.ads')} control={<Toggle checked={on} busy={busy} label={t('prefs.ads')} onCheckedChange={change} />} />
  );
}

function EngineRow({ t, initial, onError }: { t: SettingsT; initial: EnginePreference; onError: (text: string | null) => void }) {
  const [value, setValue] = useState<EnginePreference>(initial);
  const change = (raw: string) => {
    const next: EnginePreference = raw === 'web' || raw === 'godot' ? raw : null;
    const before = value;
    setValue(next);
    onError(null);
    saveEnginePreference(next).catch(() => {
      setValue(before);
      onError(t('prefs.saveFailed'));
    });
  };
  return (
    <SettingsRow
      title={t('prefs.engine')}
      htmlFor="settings-engine"
      control={
        <Select
          id="settings-engine"
          value={value ?? ''}
          options={[
            { value: '', label: t('prefs.engineDefault') },
            { value: 'web', label: t('prefs.engineWeb') },
            { value: 'godot', label: t('prefs.engineGodot') },
          ]}
          onValueChange={change}
        />
      }
    />
  );
}
