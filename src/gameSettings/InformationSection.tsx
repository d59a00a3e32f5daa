// The store page's information: name, tagline, description, category and tags, release
// date and the custom address. Each module saves on its own; a failed save keeps what
// was typed.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { fetchCategories, fetchTags, fieldError, type GameSettingsRecord, type Tag } from './api';
import { DescriptionEditor } from './DescriptionEditor';
import { buttonClass, Flash, inputClass, Module } from './Module';
import { sanitizeDescription } from './richText';
import { cleanSlug, cutTagline, MAX_TAGS, TAGLINE_MAX, toggleTag } from './rules';
import type { GameText } from './texts';
import { WebAddressModule } from './WebAddressModule';
import { useFlash, useSaveGame } from './useGameSettings';

const CATALOGUE_FRESH_MS = 5 * 60_000;

export const TAG_GROUPS: { id: string; key: string; english: string }[] = [
  { id: 'perspective', key: 'gameSettings.tagGroup.perspective', english: 'Perspective' },
  { id: 'mechanic', key: 'gameSettings.tagGroup.mechanic', english: 'Mechanics' },
  { id: 'visual_style', key: 'gameSettings.tagGroup.visual_style', english: 'Visual style' },
  { id: 'feature', key: 'gameSettings.tagGroup.feature', english: 'Features' },
  { id: 'genre', key: 'gameSettings.tagGroup.genre', english: 'Genre / setting' },
  { id: 'mood', key: 'gameSettings.tagGroup.mood', english: 'Mood & tone' },
  { id: 'other', key: 'gameSettings.tagGroup.other', english: 'Other' },
];

/** Tags by their group in the listed order; unknown groups fall under Other. */
export function groupTags(tags: readonly Tag[]): { group: string; tags: Tag[] }[] {
  const known = new Set(TAG_GROUPS.map((g) => g.id));
  return TAG_GROUPS.map((g) => ({ group: g.id, tags: tags.filter((t) => (known.has(t.group ?? '') ? t.group : 'other') === g.id) })).filter(
    (g) => g.tags.length > 0,
  );
}

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

function NameModule({ game, tx }: Props) {
  const save = useSaveGame(game.id, { lists: true });
  const [open, setOpen] = useState(false);
  const [name, setName] = useState(game.name);
  const [flash, show] = useFlash();
  const ready = name.trim() !== '' && name.trim() !== game.name;
  const submit = () => {
    if (!ready) return;
    save.mutate(
      { name: name.trim() },
      {
        onSuccess: () => setOpen(false),
        onError: (e) => show(false, fieldError(e, 'name') ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
      },
    );
  };
  return (
    <Module title={game.name}>
      {open ? (
        <div role="dialog" aria-label={tx('gameSettings.rename.title', 'Rename game')} className="flex flex-col gap-2">
          <input
            className={inputClass}
            placeholder={tx('gameSettings.rename.placeholder', 'Game name')}
            aria-label={tx('gameSettings.rename.placeholder', 'Game name')}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && submit()}
          />
          <button type="button" className={buttonClass} disabled={!ready || save.isPending} onClick={submit}>
            {tx('gameSettings.save', 'Save')}
          </button>
        </div>
      ) : (
        <button type="button" className={buttonClass} onClick={() => setOpen(true)}>
          {tx('gameSettings.rename.open', 'Rename project')}
        </button>
      )}
      <Flash flash={flash} />
    </Module>
  );
}

function TaglineModule({ game, tx }: Props) {
  const save = useSaveGame(game.id);
  const [tagline, setTagline] = useState(game.tagline ?? '');
  const [flash, show] = useFlash();
  const submit = () =>
    save.mutate(
      { tagline },
      {
        onSuccess: () => show(true, tx('gameSettings.tagline.saved', 'Tagline saved!')),
        onError: (e) => show(false, fieldError(e, 'tagline') ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
      },
    );
  return (
    <Module title={tx('gameSettings.tagline.title', 'Tagline')}>
      <input
        className={inputClass}
        aria-label={tx('gameSettings.tagline.title', 'Tagline')}
        value={tagline}
        onChange={(e) => setTagline(cutTagline(e.target.value))}
      />
      <span className="text-xs text-neutral-500">{`${Array.from(tagline).length}/${TAGLINE_MAX}`}</span>
      <button type="button" className={buttonClass} disabled={tagline === (game.tagline ?? '') || save.isPending} onClick={submit}>
        {tx('gameSettings.save', 'Save')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function DescriptionModule({ game, tx }: Props) {
  const save = useSaveGame(game.id);
  const [text, setText] = useState(game.description ?? '');
  const [flash, show] = useFlash();
  const submit = () =>
    save.mutate(
      { description: sanitizeDescription(text) },
      {
        onSuccess: () => show(true, tx('gameSettings.description.saved', 'Description saved!')),
        onError: (e) => show(false, fieldError(e, 'description') ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
      },
    );
  return (
    <Module title={tx('gameSettings.info.description', 'Description')}>
      <DescriptionEditor value={text} onChange={setText} tx={tx} />
      <button type="button" className={buttonClass} disabled={text === (game.description ?? '') || save.isPending} onClick={submit}>
        {tx('gameSettings.description.save', 'Save description')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function CategoryModule({ game, tx }: Props) {
  const save = useSaveGame(game.id);
  const categories = useQuery({ queryKey: ['game-categories'], queryFn: fetchCategories, staleTime: CATALOGUE_FRESH_MS });
  const tags = useQuery({ queryKey: ['game-tags'], queryFn: fetchTags, staleTime: CATALOGUE_FRESH_MS });
  const [category, setCategory] = useState<number | null>(game.classified_category?.id ?? null);
  const [picked, setPicked] = useState<number[]>(game.tags.map((t) => t.id).slice(0, MAX_TAGS));
  const [flash, show] = useFlash();
  const submit = () =>
    save.mutate(
      { classified_category_id: category, tag_ids: picked },
      {
        onSuccess: () => show(true, tx('gameSettings.savedShort', 'Saved!')),
        onError: () => show(false, tx('gameSettings.saveFailed', "That didn't save. Try again.")),
      },
    );
  return (
    <Module title={tx('gameSettings.category.title', 'Category & tags')}>
      <select
        className={inputClass}
        aria-label={tx('gameSettings.category.label', 'Category')}
        value={category ?? ''}
        onChange={(e) => setCategory(e.target.value ? Number(e.target.value) : null)}
      >
        <option value="">{tx('gameSettings.category.none', 'No category')}</option>
        {(categories.data ?? []).map((c) => (
          <option key={c.id} value={c.id}>{`${c.icon ? `${c.icon} ` : ''}${c.name}`}</option>
        ))}
      </select>
      <p className="text-sm">{tx('gameSettings.tags.label', 'Tags (select up to 6)')}</p>
      {groupTags(tags.data ?? []).map((g) => (
        <div key={g.group} className="flex flex-col gap-1">
          <span className="text-xs text-neutral-500">
            {tx(TAG_GROUPS.find((x) => x.id === g.group)!.key, TAG_GROUPS.find((x) => x.id === g.group)!.english)}
          </span>
          <div className="flex flex-wrap gap-1">
            {g.tags.map((t) => (
              <button
                key={t.id}
                type="button"
                aria-pressed={picked.includes(t.id)}
                disabled={!picked.includes(t.id) && picked.length >= MAX_TAGS}
                className={`rounded-full border px-2 py-0.5 text-xs disabled:opacity-40 ${picked.includes(t.id) ? 'border-neutral-900 bg-neutral-900 text-white' : 'border-neutral-300'}`}
                onClick={() => setPicked((p) => toggleTag(p, t.id))}
              >
                {t.name}
              </button>
            ))}
          </div>
        </div>
      ))}
      <button type="button" className={buttonClass} disabled={save.isPending} onClick={submit}>
        {tx('gameSettings.save', 'Save')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function ReleaseDateModule({ game, tx }: Props) {
  const save = useSaveGame(game.id);
  const [date, setDate] = useState(game.release_date ?? '');
  const [flash, show] = useFlash();
  const submit = () =>
    save.mutate(
      { release_date: date || null },
      {
        onSuccess: () => show(true, tx('gameSettings.savedShort', 'Saved!')),
        onError: () => show(false, tx('gameSettings.saveFailed', "That didn't save. Try again.")),
      },
    );
  return (
    <Module title={tx('gameSettings.releaseDate.title', 'Release date')}>
      <input
        type="date"
        className={inputClass}
        aria-label={tx('gameSettings.releaseDate.title', 'Release date')}
        value={date}
        onChange={(e) => setDate(e.target.value)}
      />
      <button type="button" className={buttonClass} disabled={date === (game.release_date ?? '') || save.isPending} onClick={submit}>
        {tx('gameSettings.save', 'Save')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

function SlugModule({ game, tx }: Props) {
  const save = useSaveGame(game.id, { lists: true });
  const [slug, setSlug] = useState(game.slug ?? '');
  const [flash, show] = useFlash();
  const submit = () =>
    save.mutate(
      { slug },
      {
        onSuccess: () => show(true, tx('gameSettings.slug.saved', 'URL updated!')),
        onError: (e) => show(false, fieldError(e, 'slug') ?? tx('gameSettings.slug.taken', 'This URL is already taken.')),
      },
    );
  return (
    <Module title={tx('gameSettings.slug.title', 'Custom URL')}>
      <label className="flex items-center gap-1 text-sm">
        <span className="text-neutral-500">/game/</span>
        <input
          className={inputClass}
          aria-label={tx('gameSettings.slug.title', 'Custom URL')}
          value={slug}
          onChange={(e) => setSlug(cleanSlug(e.target.value))}
        />
      </label>
      <button type="button" className={buttonClass} disabled={!slug || slug === game.slug || save.isPending} onClick={submit}>
        {tx('gameSettings.save', 'Save')}
      </button>
      <Flash flash={flash} />
    </Module>
  );
}

export function InformationSection(props: Props) {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-information">
      <NameModule {...props} />
      <TaglineModule {...props} />
      <DescriptionModule {...props} />
      <CategoryModule {...props} />
      <ReleaseDateModule {...props} />
      <SlugModule {...props} />
      {props.game.organization ? null : <WebAddressModule {...props} />}
    </div>
  );
}
