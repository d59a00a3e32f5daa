// Light or dark: the stored preference, or the system's scheme followed live.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { localStore, StorageKey } from '../lib/storage';

export type Preference = 'light' | 'dark' | 'system';
export type Theme = 'light' | 'dark';

interface ThemeValue {
  theme: Theme;
  preference: Preference;
  isDark: boolean;
  isLight: boolean;
  setTheme(theme: Theme, options?: { store?: boolean }): void;
  setPreference(preference: Preference): void;
  toggle(): void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within a ThemeProvider');
  return value;
}

const readPreference = (): Preference => {
  const stored = localStore.get(StorageKey.theme);
  return stored === 'light' || stored === 'dark' || stored === 'system' ? stored : 'system';
};

const systemDark = () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, setPref] = useState<Preference>(readPreference);
  const [temporary, setTemporary] = useState<Theme | null>(null);
  const [dark, setDark] = useState(systemDark);

  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia('(prefers-color-scheme: dark)');
    const update = () => setDark(query.matches);
    query.addEventListener?.('change', update);
    return () => query.removeEventListener?.('change', update);
  }, []);

  const theme: Theme = temporary ?? (preference === 'system' ? (dark ? 'dark' : 'light') : preference);

  useEffect(() => {
    const root = document.documentElement;
    root.classList.remove(theme === 'dark' ? 'light' : 'dark');
    root.classList.add(theme);
  }, [theme]);

  const setPreference = useCallback((p: Preference) => {
    setTemporary(null);
    setPref(p);
    localStore.set(StorageKey.theme, p);
  }, []);
  const setTheme = useCallback(
    (t: Theme, { store = true } = {}) => {
      if (store) setPreference(t);
      else setTemporary(t);
    },
    [setPreference],
  );
  const value = useMemo<ThemeValue>(
    () => ({
      theme,
      preference,
      isDark: theme === 'dark',
      isLight: theme === 'light',
      setTheme,
      setPreference,
      toggle: () => setPreference(theme === 'dark' ? 'light' : 'dark'),
    }),
    [theme, preference, setTheme, setPreference],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
