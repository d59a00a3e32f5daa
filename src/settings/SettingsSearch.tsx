// The settings search box: answers as links to the page of each matching setting.
import { useId, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { AnyLink, Input } from '../components/kit';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { searchSettings } from './settingsSearch';
import { useSettingsTexts } from './texts';

export function SettingsSearch() {
  const t = useSettingsTexts();
  const { user } = useAuth();
  const prefix = useLanguagePrefix();
  const [query, setQuery] = useState('');
  const listId = useId();
  const found = searchSettings(query, (e) => t(e.label, { mod: 'Ctrl' }), user?.organization);
  const open = query.trim() !== '';
  return (
    <div className="relative w-56" role="search">
      <Input
        type="search"
        value={query}
        aria-label={t('search.label')}
        // Names the answers only while they are shown: a reference to no element is invalid.
        aria-controls={open ? listId : undefined}
        placeholder={t('search.placeholder')}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => e.key === 'Escape' && setQuery('')}
      />
      {open && (
        <ul
          id={listId}
          className="absolute z-10 mt-1 w-full rounded-12 border border-border bg-background p-1 shadow-lg"
          data-testid="settings-search-results"
        >
          {found.length === 0 ? (
            <li className="px-3 py-2 text-sm text-fg-secondary">{t('search.none')}</li>
          ) : (
            found.map((e) => (
              <li key={e.id}>
                <AnyLink
                  to={`${prefix}${e.route}`}
                  className="block rounded-lg px-3 py-2 text-sm hover:bg-pill"
                  onClick={() => setQuery('')}
                >
                  {t(e.label, { mod: 'Ctrl' })}
                </AnyLink>
              </li>
            ))
          )}
        </ul>
      )}
    </div>
  );
}
