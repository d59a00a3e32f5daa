// How opening and closing the manage pane moves through history: a pane opened from the
// build view pushes one entry that closing goes back over; picking other sections
// meanwhile replaces it, so closing still goes back exactly once.

export interface ManageState {
  studioManagePushed?: boolean;
  studioSettingsPushed?: boolean;
  [key: string]: unknown;
}

export interface OpenStep {
  search: string;
  hash: string;
  state: ManageState;
  replace: boolean;
}

export type CloseStep = { kind: 'back' } | { kind: 'replace'; search: string; hash: ''; state: ManageState };

const asState = (state: unknown): ManageState => (state && typeof state === 'object' ? { ...(state as ManageState) } : {});

/** The address and history step that open `section`. */
export function openStep(search: string, hash: string, state: unknown, section: string, newHash?: string, key = 'manage'): OpenStep {
  const params = new URLSearchParams(search);
  const alreadyOpen = params.has(key) || (key === 'manage' && params.has('settings'));
  params.delete('settings');
  params.delete('tab');
  params.set(key, section);
  const next = asState(state);
  const mark = key === 'manage' ? 'studioManagePushed' : 'studioSettingsPushed';
  if (!alreadyOpen) next[mark] = true;
  return { search: `?${params.toString()}`, hash: newHash ? `#${newHash.replace(/^#/, '')}` : hash, state: next, replace: alreadyOpen };
}

/** The step that closes the pane: back over the entry it pushed, else an address without it. */
export function closeStep(search: string, state: unknown, historyLength: number, key = 'manage'): CloseStep {
  const current = asState(state);
  const mark = key === 'manage' ? 'studioManagePushed' : 'studioSettingsPushed';
  if (current[mark] === true && historyLength > 1) return { kind: 'back' };
  const params = new URLSearchParams(search);
  params.delete(key);
  if (key === 'manage') params.delete('settings');
  delete current[mark];
  const rest = params.toString();
  return { kind: 'replace', search: rest ? `?${rest}` : '', hash: '', state: current };
}

/** The manage value in the address: `manage`, else the older `settings` (opening "information" when empty). */
export function manageValue(search: string): string | null {
  const params = new URLSearchParams(search);
  const manage = params.get('manage');
  if (manage !== null && manage.trim()) return manage;
  const settings = params.get('settings');
  if (settings !== null) return settings.trim() || 'information';
  return null;
}

/** The address without a one-shot key (`tab`, or `prompt` and `insight`). */
export function withoutKeys(search: string, keys: string[]): string {
  const params = new URLSearchParams(search);
  for (const key of keys) params.delete(key);
  const rest = params.toString();
  return rest ? `?${rest}` : '';
}
