// The store page's looks: theme, font and corners (each choice saves at once), social
// links, the watermark switch and the custom loading logo.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState, type ChangeEvent } from 'react';
import { toast } from 'sonner';
import {
  saveSocialLinks,
  serverError,
  settingsKey,
  SOCIAL_NETWORKS,
  uploadImage,
  type GameSettingsRecord,
  type SocialLinks,
  type StorefrontTheme,
} from './api';
import { buttonClass, Flash, inputClass, Module, quietButtonClass } from './Module';
import { logoProblem } from './rules';
import { COLOR_THEMES, CORNERS, DEFAULT_THEME, FONTS } from './storefront';
import type { GameText } from './texts';
import { useFlash, useSaveGame } from './useGameSettings';

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

const PLACEHOLDERS: Record<(typeof SOCIAL_NETWORKS)[number], string> = {
  twitter: 'https://x.com/yourname',
  instagram: 'https://instagram.com/yourname',
  youtube: 'https://youtube.com/@yourchannel',
  tiktok: 'https://tiktok.com/@yourname',
  twitch: 'https://twitch.tv/yourname',
  reddit: 'https://reddit.com/r/yourgame',
  discord: 'https://discord.gg/invite',
};

function ThemeModule({ game, tx }: Props) {
  const save = useSaveGame(game.id);
  const [theme, setTheme] = useState<StorefrontTheme>(game.storefront_theme ?? DEFAULT_THEME);
  const [flash, show] = useFlash();
  useEffect(() => setTheme(game.storefront_theme ?? DEFAULT_THEME), [game.storefront_theme]);
  const choose = (part: Partial<StorefrontTheme>) => {
    const before = theme;
    const next = { ...theme, ...part };
    setTheme(next);
    save.mutate(
      { storefront_theme: next },
      { onError: () => (setTheme(before), show(false, tx('gameSettings.saveFailed', "That didn't save. Try again."))) },
    );
  };
  const choice = (pressed: boolean) =>
    `flex items-center gap-2 rounded border px-2 py-1 text-sm ${pressed ? 'border-neutral-900' : 'border-neutral-200'}`;
  return (
    <Module title={tx('gameSettings.theme.title', 'Storefront theme')}>
      <div className="flex flex-wrap gap-2" role="group" aria-label={tx('gameSettings.theme.colors', 'Colour theme')}>
        {COLOR_THEMES.map((c) => (
          <button
            key={c.id}
            type="button"
            aria-pressed={theme.color_theme === c.id}
            className={choice(theme.color_theme === c.id)}
            onClick={() => choose({ color_theme: c.id })}
          >
            {[c.bg, c.primary, c.accent].map((swatch) => (
              <span key={swatch} className="h-3 w-3 rounded-full border" style={{ background: swatch }} aria-hidden="true" />
            ))}
            {c.label}
          </button>
        ))}
      </div>
      <div className="flex flex-wrap gap-2" role="group" aria-label={tx('gameSettings.theme.font', 'Font')}>
        {FONTS.map((f) => (
          <button
            key={f.id}
            type="button"
            aria-pressed={theme.font_family === f.id}
            className={choice(theme.font_family === f.id)}
            onClick={() => choose({ font_family: f.id })}
          >
            <span style={{ fontFamily: f.family }}>{f.label}</span>
            <span className="text-xs text-neutral-500">{f.preview}</span>
          </button>
        ))}
      </div>
      <div className="flex flex-wrap gap-2" role="group" aria-label={tx('gameSettings.theme.corners', 'Corner style')}>
        {CORNERS.map((c) => (
          <button
            key={c.id}
            type="button"
            aria-pressed={theme.border_radius === c.id}
            className={choice(theme.border_radius === c.id)}
            onClick={() => choose({ border_radius: c.id })}
          >
            {c.label}
            <span className="text-xs text-neutral-500">{c.about}</span>
          </button>
        ))}
      </div>
      <Flash flash={flash} />
    </Module>
  );
}

function SocialModule({ game, tx }: Props) {
  const client = useQueryClient();
  const [links, setLinks] = useState<SocialLinks>(
    () => Object.fromEntries(SOCIAL_NETWORKS.map((n) => [n, game.social_links?.[n] ?? ''])) as SocialLinks,
  );
  const [flash, show] = useFlash();
  const submit = async () => {
    try {
      await saveSocialLinks(game.id, links);
      show(true, tx('gameSettings.savedShort', 'Saved!'));
      await client.invalidateQueries({ queryKey: settingsKey(game.id) });
    } catch (err) {
      show(false, serverError(err) ?? tx('gameSettings.saveFailed', "That didn't save. Try again."));
    }
  };
  return (
    <Module title={tx('gameSettings.social.title', 'Social links')}>
      {SOCIAL_NETWORKS.map((n) => (
        <input
          key={n}
          className={inputClass}
          aria-label={n}
          placeholder={PLACEHOLDERS[n]}
          value={links[n]}
          onChange={(e) => setLinks({ ...links, [n]: e.target.value })}
        />
      ))}
      <button type="button" className={buttonClass} onClick={() => void submit()}>
        {tx('gameSettings.social.save', 'Save social links')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function WatermarkModule({ game, tx }: Props) {
  const client = useQueryClient();
  const save = useSaveGame(game.id);
  const [hidden, setHidden] = useState(game.disable_watermark);
  const [flash, show] = useFlash();
  const rebuilding = () => toast(tx('gameSettings.rebuildStarted', 'Rebuild started — this takes a few minutes.'));
  const toggle = () => {
    const next = !hidden;
    setHidden(next);
    save.mutate({ disable_watermark: next }, { onSuccess: rebuilding, onError: () => setHidden(!next) });
  };
  const pickLogo = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    const problem = logoProblem(file);
    if (problem)
      return show(
        false,
        problem === 'notPng'
          ? tx('gameSettings.logo.notPng', 'Please select a PNG image.')
          : tx('gameSettings.logo.tooLarge', 'Logo must be under 2MB.'),
      );
    try {
      await uploadImage(game.id, 'custom_loading_logo', file);
      rebuilding();
      await client.invalidateQueries({ queryKey: settingsKey(game.id) });
    } catch (err) {
      show(false, serverError(err) ?? tx('gameSettings.media.uploadFailed', 'Upload failed.'));
    }
  };
  return (
    <Module title={tx('gameSettings.watermark.title', 'Watermark and loading logo')}>
      {game.appearance_rebuild_pending ? (
        <p role="status" className="text-sm">
          {tx('gameSettings.rebuilding', 'Rebuilding your game')}
        </p>
      ) : null}
      <label className="flex items-center gap-2 text-sm">
        <button
          type="button"
          role="switch"
          aria-checked={hidden}
          className={`h-5 w-9 rounded-full ${hidden ? 'bg-neutral-900' : 'bg-neutral-300'}`}
          onClick={toggle}
        />
        {tx('gameSettings.watermark.hide', 'Hide "Made with Korvel" watermark')}
      </label>
      {hidden ? (
        <label className={quietButtonClass}>
          {tx('gameSettings.logo.upload', 'Upload loading logo')}
          <input type="file" accept="image/png" className="sr-only" onChange={(e) => void pickLogo(e)} />
        </label>
      ) : (
        <p className="text-sm text-neutral-500">
          {tx('gameSettings.logo.needsHidden', 'Enable "Hide watermark" above to upload a custom logo.')}
        </p>
      )}
      <Flash flash={flash} />
    </Module>
  );
}

export function AppearanceSection(props: Props) {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-appearance">
      <ThemeModule {...props} />
      <SocialModule {...props} />
      <WatermarkModule {...props} />
    </div>
  );
}
