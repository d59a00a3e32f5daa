import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isRecordedMediaImage } from '../../lib/mediaImages';
import { cn } from './cn';

export const DEFAULT_AVATAR_SRC = '/logos/default-avatar.svg';

/** A stable hue (0-359) for a name: h = h * 31 + code unit, as a 32-bit signed integer. */
export function avatarHue(name: string | null | undefined): number {
  let h = 0;
  const text = name ?? '';
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return Math.abs(h % 360);
}

const SIZE = { xs: 20, sm: 32, md: 48, lg: 64, xl: 96 } as const;

export interface AvatarUser {
  username?: string | null;
  display_name?: string | null;
  profile_picture?: string | null;
}

export interface AvatarProps {
  user?: AvatarUser | null;
  username?: string | null;
  size?: keyof typeof SIZE;
  className?: string;
}

export function Avatar({ user, username, size = 'sm', className }: AvatarProps) {
  const { t } = useTranslation('kit');
  const name = username ?? user?.username ?? '';
  const picture = user?.profile_picture || null;
  const [failed, setFailed] = useState<string | null>(null);
  const showPicture = picture !== null && failed !== picture;
  const px = SIZE[size];
  const alt = name ? t('avatar.alt', "{{name}}'s avatar", { name }) : t('avatar.altAnonymous', 'Avatar');
  return (
    <img
      src={showPicture ? picture : DEFAULT_AVATAR_SRC}
      alt={alt}
      width={px}
      height={px}
      data-hue={showPicture ? undefined : avatarHue(name)}
      onError={() => picture && setFailed(picture)}
      className={cn('shrink-0 rounded-full object-cover bg-surface', className)}
      style={showPicture ? undefined : { filter: `hue-rotate(${avatarHue(name)}deg)` }}
    />
  );
}

export function InitialAvatar({
  src,
  name,
  size = 32,
  className,
}: {
  src?: string | null;
  name: string;
  size?: number;
  className?: string;
}) {
  // A picture the entry page already painted needs no placeholder first.
  const [loaded, setLoaded] = useState(() => isRecordedMediaImage(src));
  const [failed, setFailed] = useState(false);
  const initial = Array.from(name.trim())[0]?.toUpperCase() ?? '?';
  return (
    <span
      className={cn(
        'relative inline-flex shrink-0 items-center justify-center overflow-hidden rounded-full bg-surface-2 font-medium text-fg',
        className,
      )}
      style={{ width: size, height: size, fontSize: Math.round(size * 0.45) }}
    >
      {!loaded && <span aria-hidden={src && !failed ? true : undefined}>{initial}</span>}
      {src && !failed && (
        <img
          src={src}
          alt={name}
          className={cn('absolute inset-0 h-full w-full object-cover', !loaded && 'opacity-0')}
          onLoad={() => setLoaded(true)}
          onError={() => setFailed(true)}
        />
      )}
    </span>
  );
}
