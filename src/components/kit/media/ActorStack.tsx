// Overlapping faces of the people behind something (players, commenters), the first on top.
import { useTranslation } from 'react-i18next';

export interface Actor {
  username?: string | null;
  display_name?: string | null;
  avatar_url?: string | null;
}

/** A stable hue for a user name: the same person keeps the same colour everywhere. */
export function actorHue(username: string): number {
  let h = 0;
  for (const ch of username) h = (h * 31 + (ch.codePointAt(0) ?? 0)) % 360;
  return h;
}

const nameOf = (a: Actor) => a.display_name || a.username || '';

type LabelT = (key: 'actors.labelMore', vars: { names: string; count: number }) => string;

/** "Ada, Bo, Cy" or "Ada, Bo, Cy and 2 others". */
export function actorLabel(actors: readonly Actor[], max: number, total: number | undefined, t: LabelT): string {
  const shown = actors.slice(0, max);
  const names = shown.map(nameOf).filter(Boolean).join(', ');
  const rest = Math.max(0, (total ?? actors.length) - shown.length);
  return rest > 0 ? t('actors.labelMore', { names, count: rest }) : names;
}

const PERSON = 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zm-7 8a7 7 0 0 1 14 0';

export function ActorStack({
  actors,
  max = 3,
  total,
  size = 28,
}: {
  actors: readonly Actor[];
  max?: number;
  total?: number;
  size?: 24 | 28 | 32;
}) {
  const { t } = useTranslation('kit', { useSuspense: false });
  const shown = actors.slice(0, max);
  const rest = Math.max(0, (total ?? actors.length) - shown.length);
  const label = actorLabel(actors, max, total, (key, vars) => t(key, vars));
  const ring = { width: size, height: size, boxShadow: '0 0 0 2px var(--background, #fff)' };
  return (
    <div role="img" aria-label={label} className="flex items-center" data-actor-stack>
      {shown.map((actor, i) => {
        const initial = nameOf(actor).trim().charAt(0).toUpperCase();
        return (
          <span
            key={i}
            className="-ml-1.5 inline-flex shrink-0 items-center justify-center overflow-hidden rounded-full text-[11px] font-semibold text-white first:ml-0"
            style={{
              ...ring,
              zIndex: shown.length - i,
              background: actor.avatar_url ? undefined : `hsl(${actorHue(actor.username ?? '')} 55% 45%)`,
            }}
          >
            {actor.avatar_url ? (
              <img src={actor.avatar_url} alt="" draggable={false} className="h-full w-full object-cover" />
            ) : initial ? (
              initial
            ) : (
              <svg viewBox="0 0 24 24" width={size * 0.6} height={size * 0.6} fill="none" stroke="currentColor" strokeWidth={2}>
                <path d={PERSON} />
              </svg>
            )}
          </span>
        );
      })}
      {rest > 0 && (
        <span
          className="-ml-1.5 inline-flex items-center rounded-full bg-surface-2 px-1.5 text-[11px] font-semibold"
          style={{ height: size, boxShadow: ring.boxShadow }}
        >
          +{rest}
        </span>
      )}
    </div>
  );
}
