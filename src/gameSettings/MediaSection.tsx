// The store page's pictures: poster, banner, cover and icon slots, the screenshots and
// the check a store video passes before it is sent.
import { useQueryClient } from '@tanstack/react-query';
import { useState, type ChangeEvent } from 'react';
import {
  addScreenshot,
  removeScreenshot,
  serverCode,
  serverError,
  settingsKey,
  uploadImage,
  type GameSettingsRecord,
  type ImageField,
} from './api';
import { Flash, Module, quietButtonClass } from './Module';
import {
  imageProblem,
  planScreenshots,
  safePictureUrl,
  SCREENSHOTS_MAX,
  videoFileProblem,
  videoMetaProblem,
  type VideoProblem,
} from './rules';
import type { GameText } from './texts';
import { useFlash, useSaveGame } from './useGameSettings';
import { readVideoMeta, VideoDecodeError } from './videoCheck';

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

const SLOTS: { field: ImageField; generated: keyof GameSettingsRecord; key: string; english: string }[] = [
  { field: 'poster_image', generated: 'title_poster_url', key: 'gameSettings.media.poster', english: 'Game poster' },
  { field: 'banner_image', generated: 'banner_image_url', key: 'gameSettings.media.banner', english: 'Banner image' },
  { field: 'cover_image', generated: 'cover_image_url', key: 'gameSettings.media.cover', english: 'Cover image' },
  { field: 'icon_image', generated: 'icon_image_url', key: 'gameSettings.media.icon', english: 'App Icon' },
];

/** Only https pictures (or the API's own) are shown; anything else counts as no picture. */
const shownPicture = (v: unknown) => safePictureUrl(v);

function ImageSlot({ game, tx, slot }: Props & { slot: (typeof SLOTS)[number] }) {
  const client = useQueryClient();
  const save = useSaveGame(game.id);
  const [flash, show] = useFlash();
  const [busy, setBusy] = useState(false);
  const current = shownPicture(game[slot.field]) ?? shownPicture(game[slot.generated]);
  const pick = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    const problem = imageProblem(file);
    if (problem)
      return show(
        false,
        problem === 'notImage'
          ? tx('gameSettings.media.notImage', 'Please select an image.')
          : tx('gameSettings.media.tooLarge', 'Image must be under 5MB.'),
      );
    setBusy(true);
    try {
      await uploadImage(game.id, slot.field, file);
      await client.invalidateQueries({ queryKey: settingsKey(game.id) });
    } catch (err) {
      show(false, serverError(err) ?? tx('gameSettings.media.uploadFailed', 'Upload failed.'));
    } finally {
      setBusy(false);
    }
  };
  const remove = () =>
    save.mutate({ [slot.field]: null }, { onError: () => show(false, tx('gameSettings.media.removeFailed', 'Failed to remove image.')) });
  return (
    <Module title={tx(slot.key, slot.english)}>
      {current ? <img src={current} alt="" className="max-h-40 self-start rounded" /> : null}
      <div className="flex gap-2">
        <label className={quietButtonClass}>
          {current ? tx('gameSettings.media.replace', 'Replace') : tx('gameSettings.media.upload', 'Upload')}
          <input type="file" accept="image/*" className="sr-only" disabled={busy} onChange={(e) => void pick(e)} />
        </label>
        {game[slot.field] ? (
          <button type="button" className={quietButtonClass} onClick={remove}>
            {tx('gameSettings.media.remove', 'Remove')}
          </button>
        ) : null}
      </div>
      <Flash flash={flash} />
    </Module>
  );
}

function ScreenshotsModule({ game, tx }: Props) {
  const client = useQueryClient();
  const [lines, setLines] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const add = async (files: File[]) => {
    const plan = planScreenshots(files, game.screenshots.length);
    const out = plan.rejected.map(({ file, problem }) =>
      tx('gameSettings.screenshots.failedOne', '{{name}}: {{reason}}', {
        name: file.name,
        reason:
          problem === 'notImage'
            ? tx('gameSettings.screenshots.notImage', 'Not an image.')
            : tx('gameSettings.media.tooLarge', 'Image must be under 5MB.'),
      }),
    );
    let skipped = plan.skipped.length;
    setBusy(true);
    for (let i = 0; i < plan.upload.length; i++) {
      const file = plan.upload[i];
      try {
        await addScreenshot(game.id, file);
      } catch (err) {
        if (serverCode(err) === 'screenshot_limit_reached') {
          skipped += plan.upload.length - i;
          break;
        }
        out.push(
          tx('gameSettings.screenshots.failedOne', '{{name}}: {{reason}}', {
            name: file.name,
            reason: serverError(err) ?? tx('gameSettings.screenshots.failed', 'Failed to upload screenshot.'),
          }),
        );
      }
    }
    if (skipped)
      out.push(
        tx('gameSettings.screenshots.skipped', '{{skipped}} not added: a game holds up to {{max}} screenshots.', {
          skipped,
          max: SCREENSHOTS_MAX,
        }),
      );
    setBusy(false);
    setLines(out);
    await client.invalidateQueries({ queryKey: settingsKey(game.id) });
  };
  const remove = async (id: number) => {
    try {
      await removeScreenshot(game.id, id);
      await client.invalidateQueries({ queryKey: settingsKey(game.id) });
    } catch {
      setLines([tx('gameSettings.screenshots.deleteFailed', 'Failed to delete screenshot.')]);
    }
  };
  return (
    <Module
      title={tx('gameSettings.screenshots.title', 'Screenshots')}
      hint={tx('gameSettings.screenshots.count', '{{used}} of {{max}}', { used: game.screenshots.length, max: SCREENSHOTS_MAX })}
    >
      <div
        className="flex flex-wrap gap-2"
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          void add(Array.from(e.dataTransfer.files));
        }}
      >
        {game.screenshots.map((s) =>
          shownPicture(s.image) ? (
            <figure key={s.id} className="flex flex-col items-start gap-1">
              <img src={shownPicture(s.image)!} alt={s.caption ?? ''} className="h-20 rounded" />
              <button type="button" className="text-xs underline" onClick={() => void remove(s.id)}>
                {tx('gameSettings.media.remove', 'Remove')}
              </button>
            </figure>
          ) : null,
        )}
      </div>
      <label className={quietButtonClass}>
        {busy ? tx('gameSettings.screenshots.uploading', 'Uploading…') : tx('gameSettings.screenshots.add', 'Add screenshots')}
        <input
          type="file"
          accept="image/*"
          multiple
          className="sr-only"
          disabled={busy}
          onChange={(e) => void add(Array.from(e.target.files ?? []))}
        />
      </label>
      {lines.map((l, i) => (
        <p key={i} role="alert" className="text-sm text-red-700">
          {l}
        </p>
      ))}
    </Module>
  );
}

export function videoProblemText(tx: GameText, problem: VideoProblem): string {
  switch (problem) {
    case 'type':
      return tx('gameSettings.video.type', 'Choose an MP4 or WebM video.');
    case 'size':
      return tx('gameSettings.video.size', 'The video must be {{mb}} MB or smaller.', { mb: 40 });
    case 'tooShort':
      return tx('gameSettings.video.tooShort', 'The video must be at least {{min}} seconds long.', { min: 5 });
    case 'tooLong':
      return tx('gameSettings.video.tooLong', 'The video must be {{max}} seconds or shorter.', { max: 60 });
    case 'tooLarge':
      return tx('gameSettings.video.tooLarge', 'The video must be 1080p or smaller.');
    case 'unreadable':
      return tx('gameSettings.video.unreadable', 'This video could not be read. Choose another file.');
  }
}

/** The checks a store video passes on this side; the upload itself is the server's. */
export async function checkVideo(file: File): Promise<VideoProblem | null> {
  const first = videoFileProblem(file);
  if (first) return first;
  try {
    const meta = await readVideoMeta(file);
    return meta ? videoMetaProblem(meta) : null;
  } catch (err) {
    if (err instanceof VideoDecodeError) return 'unreadable';
    throw err;
  }
}

function VideoModule({ tx }: Props) {
  const [flash, show] = useFlash();
  const [checking, setChecking] = useState(false);
  const pick = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    setChecking(true);
    const problem = await checkVideo(file);
    setChecking(false);
    show(problem === null, problem ? videoProblemText(tx, problem) : tx('gameSettings.video.ok', 'This video can go on your store page.'));
  };
  return (
    <Module title={tx('gameSettings.video.title', 'Store page video')}>
      <label className={quietButtonClass}>
        {checking ? tx('gameSettings.video.checking', 'Checking the video...') : tx('gameSettings.video.choose', 'Choose a video')}
        <input type="file" accept="video/mp4,video/webm" className="sr-only" disabled={checking} onChange={(e) => void pick(e)} />
      </label>
      <Flash flash={flash} />
    </Module>
  );
}

export function MediaSection(props: Props) {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-media">
      <ImageSlot {...props} slot={SLOTS[0]} />
      <ImageSlot {...props} slot={SLOTS[1]} />
      <VideoModule {...props} />
      <ImageSlot {...props} slot={SLOTS[2]} />
      <ImageSlot {...props} slot={SLOTS[3]} />
      <ScreenshotsModule {...props} />
    </div>
  );
}
