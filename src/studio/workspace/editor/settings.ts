// Editor settings kept in local storage; each key is checked on its own, so one bad
// value never resets the others.
import { useCallback, useEffect, useState } from 'react';
import { localStore, StorageKey } from '../../../lib/storage';

export interface EditorSettings {
  monacopilotEnabled: boolean;
  wordWrap: boolean;
  fontSize: number;
}

export const DEFAULT_EDITOR_SETTINGS: EditorSettings = { monacopilotEnabled: true, wordWrap: false, fontSize: 13 };
export const FONT_SIZES = [12, 13, 14, 16] as const;

export function normaliseSettings(raw: unknown): EditorSettings {
  const value = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const bool = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);
  return {
    monacopilotEnabled: bool(value.monacopilotEnabled, DEFAULT_EDITOR_SETTINGS.monacopilotEnabled),
    wordWrap: bool(value.wordWrap, DEFAULT_EDITOR_SETTINGS.wordWrap),
    fontSize: (FONT_SIZES as readonly unknown[]).includes(value.fontSize) ? (value.fontSize as number) : DEFAULT_EDITOR_SETTINGS.fontSize,
  };
}

export function readEditorSettings(): EditorSettings {
  return normaliseSettings(localStore.getJson(StorageKey.editorSettings));
}

export function useEditorSettings() {
  const [settings, setSettings] = useState<EditorSettings>(readEditorSettings);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === StorageKey.editorSettings) setSettings(readEditorSettings());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const update = useCallback((partial: Partial<EditorSettings>) => {
    setSettings((current) => {
      const next = normaliseSettings({ ...current, ...partial });
      localStore.setJson(StorageKey.editorSettings, next);
      return next;
    });
  }, []);

  const reset = useCallback(() => {
    localStore.setJson(StorageKey.editorSettings, DEFAULT_EDITOR_SETTINGS);
    setSettings(DEFAULT_EDITOR_SETTINGS);
  }, []);

  return { settings, update, reset };
}
